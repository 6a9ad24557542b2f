#pragma once
// The ID3v1 genre table: the published ID3v1 list (0 to 79) followed by the
// Winamp extensions (80 to 147), in their published order and wording.

#include <array>
#include <string_view>

namespace velmora {

inline constexpr int kGenreCount = 148;
extern const std::array<std::string_view, kGenreCount> GenreNames;

// Index of a genre name (compared without regard to ASCII case), or -1.
int genreIndex(std::string_view name);

} // namespace velmora
