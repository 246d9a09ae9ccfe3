#pragma once

// The converter's whole run: arguments in, exit code out (0 done, 1 the file
// could not be read or written, 2 a bad command line).
int RunConverter(int argc, char** argv);
