/*
 * Hands the command line to the converter and returns its exit code.
 */
#include "app/convert.h"

int main(int argc, char** argv)
{
    return RunConverter(argc, argv);
}
