// Reading the command line into the run's settings.
#pragma once

#include <cstdint>

#include <string>

// Reads the arguments after the program name into settings, left to right. False when the
// command line is unusable and the usage text must follow; reading stops at the first
// argument that makes it so. said gets the lines for standard error: why the command line
// is unusable, or how a usable one was read where that may not be what was meant (text
// after the number of minutes); empty when there is nothing to say.
bool readargs(int argc, char **argv, std::string &said);

// The number at the start of text, read as atol reads one: leading white space, one optional
// sign, then digits up to the first other byte; no digits give 0. False, leaving minutes
// alone, when the number lies outside the 32-bit signed range. Where rest is given, it gets
// what follows the digits, or nullptr when there are none.
bool readminutes(const char *text, int32_t &minutes, const char **rest = nullptr);
