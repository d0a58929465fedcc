#pragma once

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

/** Files the product finds rather than is given, made in a fresh home folder, and reads of
    them that must never wait. */
class OutsideFileTest : public qv_test::TempHomeTest
{
protected:
    juce::File fifo (const juce::String& name) const
    {
        const auto file = home().getChildFile (name);
        EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        return file;
    }

    /** A socket bound at `file`; its descriptor, for the test to close. */
    static int bindSocket (const juce::File& file)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        EXPECT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        return fd;
    }

    /** Runs `read` on a thread of its own: a reader that blocks fails the test instead of
        holding the whole test program. */
    template <typename Read>
    static bool endsSoon (Read read)
    {
        auto done = std::async (std::launch::async, read);
        const bool ended = done.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
        if (! ended)
            done.share(); // left to block; the test has failed
        return ended;
    }
};
