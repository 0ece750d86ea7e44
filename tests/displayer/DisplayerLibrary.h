#pragma once

#include "displayer/DisplayContract.h"

#include <string>
#include <vector>

namespace orvtest {

// The built orvdisplay.so, opened once and kept open like the program does.
class DisplayerLibrary {
public:
    static const DisplayerLibrary& Instance();

    bool IsLoaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }
    DrawDisplayFunction Draw() const { return draw_; }
    void* Symbol(const char* name) const;

    static const char* Path();

private:
    DisplayerLibrary();

    void* handle_ = nullptr;
    DrawDisplayFunction draw_ = nullptr;
    std::string error_;
};

// The names a shared object defines in its dynamic symbol table, read from the file.
std::vector<std::string> DefinedDynamicSymbols(const std::string& path, std::string* error);

} // namespace orvtest
