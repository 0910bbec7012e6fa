// Shifts in flight. Where every call on a file waits a round trip to a server, the write of
// a file's time and its read-back are left to a crew of worker threads, several files at
// once, while the walk goes on to the next; each file holds its place in the report, so
// that the report is the one a run that shifts one file at a time writes. Only files that
// no other name leads to are sent: a file with several names is shifted by the walk itself,
// which alone knows which of them moves it.
#include "filetime/flight.h"

#include "report/report.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// How many files may be in flight at once, from the moment they are handed on until their
// lines are written: enough to keep a link of a few milliseconds busy. Each holds a handle
// until it lands, and a kill leaves their lines unwritten; a file that has landed, and
// whose lines wait for one before it, still counts.
constexpr size_t crewsize = 16;

struct Flight {
    HANDLE file;
    FILETIME lastwrite;
    std::string path;
    ReportPlace *place;
};

std::mutex lock;
std::condition_variable changed;
std::deque<Flight> waiting;    // handed on, not yet taken by a worker
bool closing = false;          // the workers end once nothing waits
std::vector<std::thread> crew; // started at the first file sent

// The last steps of a shift: writes the shifted last-write time through the open file,
// reports the outcome under path, and closes the file.
void writeshift(HANDLE file, const FILETIME &lastwrite, std::string path)
{
    if (SetFileTime(file, nullptr, nullptr, &lastwrite))
        shifted(path);
    else
        notchanged(path, "SetFileTime", systemerror());
    CloseHandle(file);
}

void work()
{
    leavestops();
    for (;;) {
        std::unique_lock<std::mutex> locked(lock);
        changed.wait(locked, [] { return closing || !waiting.empty(); });
        if (waiting.empty())
            return;
        Flight flight = std::move(waiting.front());
        waiting.pop_front();
        locked.unlock();

        speakfor(flight.place);
        writeshift(flight.file, flight.lastwrite, flight.path);
        speakfor(nullptr);
        landplace(flight.place);
        // Taken once the places have changed, so that a walk about to wait for fewer sees
        // the change or is woken by it.
        locked.lock();
        locked.unlock();
        changed.notify_all();
    }
}

} // namespace

void sendshift(HANDLE file, const FILETIME &lastwrite, std::string path)
{
    ReportPlace *place = holdplace();
    std::unique_lock<std::mutex> locked(lock);
    if (crew.empty()) {
        for (size_t i = 0; i < crewsize; ++i)
            crew.emplace_back(work);
        // The files in flight hold descriptors: where the walk needs one and none is left,
        // they land first.
        whenoutofhandles(landall);
    }
    // This file's place is held already: it counts among them.
    changed.wait(locked, [] { return placesheld() <= crewsize; });
    waiting.push_back({file, lastwrite, std::move(path), place});
    locked.unlock();
    changed.notify_all();
}

void landflights()
{
    // The crew is started and ended by the walk's thread alone, which calls this: on a file
    // system where nothing is sent, no lock is taken.
    if (crew.empty())
        return;
    std::unique_lock<std::mutex> locked(lock);
    changed.wait(locked, [] { return placesheld() == 0; });
}

bool landall()
{
    std::unique_lock<std::mutex> locked(lock);
    if (crew.empty())
        return false;
    closing = true;
    locked.unlock();
    changed.notify_all();
    for (std::thread &worker : crew)
        worker.join();
    locked.lock();
    crew.clear();
    closing = false;
    return true;
}
