// Swaps two paths over and over until it is killed, as a hostile loop does under a program
// that checks a path and opens it again: a file and a named pipe take each other's place.
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s PATH OTHER_PATH\n", argv[0]);
        return 2;
    }

    for (;;)
    {
        if (::renameat2 (AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0)
        {
            std::perror ("renameat2");
            return 1;
        }
        // A few thousand swaps a second, without taking a core from the program it races.
        const timespec pause { 0, 200 * 1000 };
        ::nanosleep (&pause, nullptr);
    }
}
