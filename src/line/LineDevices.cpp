/*
 * Finds the serial devices used as modems and checks dial strings before they reach a modem. A
 * configured path is taken on its own when stat finds it. Otherwise the folder is read for ttyACM
 * and ttyUSB names with numeric suffixes, each kind sorted by number, with the ACM devices first.
 */
#include "LineDevices.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace orvline {

namespace {

// The numbered devices of one kind, ttyACM0 before ttyACM10.
std::vector<std::string> Numbered(const std::string& folder, const char* prefix) {
    std::vector<std::pair<unsigned long, std::string>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return {};
    const size_t prefixLength = std::strlen(prefix);
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        // A name that is only the prefix, as "ttyACM", has no number and is skipped.
        if (name.size() <= prefixLength || name.compare(0, prefixLength, prefix) != 0)
            continue;
        const std::string digits = name.substr(prefixLength);
        // At most six digits, so stoul cannot overflow; a name such as "ttyACM1a" is dropped.
        if (digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        found.emplace_back(std::stoul(digits), folder + "/" + name);
    }
    ::closedir(dir);
    // Pairs sort by number first, so ttyACM2 comes before ttyACM10, which a string sort would
    // reverse.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

} // namespace

std::vector<std::string> FindModemDevices(const std::string& configured,
                                          const std::string& folder) {
    if (!configured.empty()) {
        struct stat info {};
        // A configured path that does not exist gives no devices, and the folder is not scanned in
        // its place.
        if (::stat(configured.c_str(), &info) != 0)
            return {};
        return {configured};
    }
    std::vector<std::string> devices = Numbered(folder, "ttyACM");
    for (std::string& usb : Numbered(folder, "ttyUSB"))
        devices.push_back(std::move(usb));
    return devices;
}

bool IsDialable(const std::string& dial) {
    if (dial.empty())
        return false;
    static const char kAllowed[] = "0123456789*#ABCDabcd,!@WwTtPp -().+/";
    // The c != '\0' test is needed because strchr also finds the terminating null of kAllowed,
    // which would otherwise let an embedded null through.
    return std::all_of(dial.begin(), dial.end(),
                       [](char c) { return c != '\0' && std::strchr(kAllowed, c) != nullptr; });
}

} // namespace orvline
