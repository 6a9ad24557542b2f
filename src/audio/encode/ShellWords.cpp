/*
 * Turns a command line into an argument vector and finds the file its program name stands for.
 * splitShellWords scans once from left to right, building one word at a time; findProgram checks
 * candidates in a fixed order and returns the first that isProgram accepts. quoteShellWord is the
 * inverse of the splitter for a single word, so a change to the quoting rules in one must be
 * matched in the other.
 */
#include "audio/encode/ShellWords.h"

#include <unistd.h>

#include <sys/stat.h>

#include <cctype>

namespace audio::encode {

std::optional<std::vector<std::string>> splitShellWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: '' yields an empty argument, while a run of
    // blanks yields nothing.
    bool inWord = false;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // The moved-from string has an unspecified value, so it must be cleared before it is
            // used again.
            word.clear();
            inWord = false;
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= line.size()) return std::nullopt;
            if (line[i + 1] != '\n') {
                word.push_back(line[i + 1]);
                inWord = true;
            }
            i += 2;
        } else if (c == '\'') {
            std::size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            // Appending rather than starting a word joins adjacent pieces: a'b c'd becomes the
            // single word ab cd.
            word.append(line.substr(i + 1, end - i - 1));
            inWord = true;
            i = end + 1;
        } else if (c == '"') {
            inWord = true;
            ++i;
            for (;;) {
                if (i >= line.size()) return std::nullopt;
                char d = line[i];
                if (d == '"') {
                    ++i;
                    break;
                }
                // Before other characters the backslash is kept as data, so "a\b" stays a\b. A
                // backslash that ends the line falls through, and the missing closing quote is
                // then reported on the next turn.
                if (d == '\\' && i + 1 < line.size()) {
                    char e = line[i + 1];
                    if (e == '$' || e == '`' || e == '"' || e == '\\') {
                        word.push_back(e);
                        i += 2;
                        continue;
                    }
                    if (e == '\n') {
                        i += 2;
                        continue;
                    }
                }
                word.push_back(d);
                ++i;
            }
        } else {
            word.push_back(c);
            inWord = true;
            ++i;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

namespace {

bool isProgram(const std::filesystem::path& p) {
    struct stat st {};
    // The regular file test is needed because a searchable folder also passes X_OK. stat follows
    // symbolic links, so a link to a program counts.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::filesystem::path> findProgram(std::string_view name,
                                                 const std::filesystem::path& ownFolder,
                                                 const char* pathVariable) {
    std::string program(name);
    // A name that is just ".exe" is left whole, so stripping never produces an empty name.
    if (program.size() > 4) {
        std::string tail = program.substr(program.size() - 4);
        for (char& c : tail)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".exe") program.resize(program.size() - 4);
    }
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (isProgram(program)) return std::filesystem::path(program);
        return std::nullopt;
    }
    // An empty folder must be skipped: joined with the name it would give a relative path, looked
    // up in the working folder.
    if (!ownFolder.empty() && isProgram(ownFolder / program)) return ownFolder / program;
    std::string_view path = pathVariable ? pathVariable : "";
    while (!path.empty()) {
        std::size_t colon = path.find(':');
        std::string_view dir = path.substr(0, colon);
        // An empty entry would mean the working folder: skipped, a program
        // is never picked up from wherever the player happens to be.
        if (!dir.empty() && dir.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(dir) / program;
            if (isProgram(candidate)) return candidate;
        }
        // After the last entry there is no colon left, and npos + 1 would wrap to 0, so the prefix
        // would never shrink.
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

std::string quoteShellWord(std::string_view word) {
    std::string out = "'";
    for (char c : word) {
        // A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
        // added and the word reopened: don't becomes 'don'\''t'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace audio::encode
