#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder (native path, no trailing "/").
    const std::string& Path() const { return path_; }
    // Path() + "/" + relative.
    std::string operator/(std::string_view relative) const;

    // Writes a file (making its folders); returns its full path.
    std::string Write(std::string_view relative, std::string_view bytes) const;
    std::string MakeFolder(std::string_view relative) const;
    std::string Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;

private:
    std::string path_;
};

} // namespace testing_support
