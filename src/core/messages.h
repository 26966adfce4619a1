// The messages a conversion reports, in the words users and their scripts know: the program
// prints them on the console, the page beside the file they are about.
#pragma once

#include <string_view>

namespace stpconv {

inline constexpr std::string_view kFailedToOpen = "FAILED TO OPEN FILE: ";
inline constexpr std::string_view kFailedToRecognize = "FAILED TO RECOGNIZE FILE TYPE: ";
inline constexpr std::string_view kFailedToCreate = "FAILED TO CREATE FILE : ";
inline constexpr std::string_view kFailedToRead = "FAILED TO READ FILE: ";
inline constexpr std::string_view kFailedToWrite = "FAILED TO WRITE FILE : ";
// The file opened, but no memory could be had to hold its bytes: a line too long for this
// machine, or for the memory a browser gives a page.
inline constexpr std::string_view kOutOfMemory = "OUT OF MEMORY: ";
// A line longer than its caller allows: only conversions given a limit (the Node library's, for
// untrusted input) report it. The program takes lines of any length.
inline constexpr std::string_view kLineTooLong = "LINE TOO LONG: ";

/// A message said of no file (bytes that came from none): it ends where the name would begin,
/// without the colon that would lead to it.
[[nodiscard]] constexpr std::string_view withoutName(std::string_view message) {
  while (!message.empty() && (message.back() == ' ' || message.back() == ':')) message.remove_suffix(1);
  return message;
}

}  // namespace stpconv
