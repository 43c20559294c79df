#pragma once
// A folder of our own under the system's temporary folder, readable by this user only; removed
// with its content when the object goes. For work files that must never meet the user's files.
#include <string>

namespace platform {

class PrivateTempFolder {
  public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    bool Ok() const { return !native_.empty(); }
    // The folder as a program path text.
    std::string Path() const;
    // The folder stays when this object goes: it holds what the user must still be able to find.
    void Release() { released_ = true; }

  private:
    std::string native_;
    bool released_ = false;
};

} // namespace platform
