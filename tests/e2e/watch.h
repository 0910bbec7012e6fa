// What programs that watch files see while a run runs: the inotify events on the entries of
// a few directories.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

// The events inotify reports for each name ("directory/name") in directories while run
// runs.
template <typename Run>
std::map<std::string, uint32_t> watchedevents(const std::vector<std::string> &directories, Run run)
{
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    std::map<int, std::string> watched;
    for (const auto &directory : directories) {
        int watch =
            inotify_add_watch(fd, directory.c_str(),
                              IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY | IN_ATTRIB);
        EXPECT_GE(watch, 0) << directory;
        watched[watch] = directory;
    }
    run();
    std::map<std::string, uint32_t> seen;
    alignas(inotify_event) char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        for (char *at = buffer; at < buffer + got;) {
            auto *event = reinterpret_cast<inotify_event *>(at);
            seen[watched[event->wd] + "/" + (event->len ? event->name : "")] |= event->mask;
            at += sizeof *event + event->len;
        }
    close(fd);
    return seen;
}

// The first of paths that the events show opened, or "" for none.
inline std::string firstopened(const std::map<std::string, uint32_t> &events,
                               const std::vector<std::string> &paths)
{
    for (const auto &path : paths) {
        auto found = events.find(path);
        if (found != events.end() &&
            (found->second & (IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0)
            return path;
    }
    return "";
}
