// A pretend modem for trying the program by hand: prints the device to name in the
// "ModemDevice" preference, answers every command with OK (or what -busy etc. say to
// the dial command) and runs until its input closes.

#include "FakeModem.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    orvtest::FakeModem modem;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-busy") == 0)
            modem.Answer("ATD", "BUSY");
        else if (std::strcmp(argv[i], "-nodialtone") == 0)
            modem.Answer("ATD", "NO DIALTONE");
        else if (std::strcmp(argv[i], "-silent") == 0)
            modem.Silent();
    }
    std::printf("%s\n", modem.SlavePath().c_str());
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    std::printf("%s\n", modem.Received().c_str());
    return 0;
}
