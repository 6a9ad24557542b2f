#pragma once
// Splitting an encoder command line into words the way a POSIX shell splits
// them, without anything else a shell does: blanks separate words; 'single
// quotes' keep everything literally; "double quotes" keep everything except
// that a backslash before $ ` " \ or a newline escapes it; outside quotes a
// backslash escapes the next character and a backslash-newline vanishes.
// There is no expansion ($, ~, *, backquotes stay as they are), no
// redirection and no command separators (;, |, & are ordinary characters).
// The words go to the program as its argument vector; no shell ever runs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace audio::encode {

// nullopt for an unterminated quote or a trailing lone backslash.
std::optional<std::vector<std::string>> splitShellWords(std::string_view line);

// The word quoted so that splitShellWords gives it back whole: spaces,
// quotes and every other character of a file name stay part of it.
std::string quoteShellWord(std::string_view word);

// The file a program name stands for: a name with a "/" is taken as it is;
// otherwise the program's own folder is looked in first, then each folder of
// PATH. A trailing ".exe" (any letter case) is dropped first, so command
// lines written for "lame.exe" find "lame". Only executable regular files
// count. nullopt when none is found.
std::optional<std::filesystem::path> findProgram(std::string_view name,
                                                 const std::filesystem::path& ownFolder,
                                                 const char* pathVariable);

} // namespace audio::encode
