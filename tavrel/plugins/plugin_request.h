#pragma once
// The plug-in message as native plug-in programs send it: a stream connection to the socket
// "PLUGIN_TAVREL" in the user's runtime folder (TAVREL_CHANNEL, when set, is appended to the
// name), one request line "<wParam> <lParam>" (two decimal numbers, at most 32 bytes with its
// line end), and one answer line once Tavrel has applied the request: "done", "none" or
// "error <reason>". Plain C++, shared with the client program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::string_view kPluginMessageName = "PLUGIN_TAVREL";
inline constexpr const char* kPluginChannelVariable = "TAVREL_CHANNEL";
inline constexpr size_t kPluginRequestMaxBytes = 32;

// The socket path of the channel; `make` creates the fallback runtime folder (the listener).
bool PluginChannelPath(bool make, std::string& path, std::string& error);

// A request line without its line end (a CR before it is allowed): exactly two decimal numbers
// separated by one blank. False for anything else.
bool ParsePluginRequest(std::string_view line, int32_t& wParam, int32_t& lParam);

} // namespace tavrel
