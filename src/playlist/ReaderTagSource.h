#pragma once
// The TagSource of the running program: the four shared tag readers (one
// object each, reused for every lookup, user-interface thread only), TagLib
// for the other formats and a tracker-module loader given by whoever owns
// the audio engine.

#include "playlist/EntryInfo.h"
#include "tags/Id3v1Tag.h"
#include "tags/Id3v2Tag.h"
#include "tags/OggVorbisFile.h"
#include "tags/WmaFile.h"

#include <functional>

namespace velmora::playlist {

class ReaderTagSource : public TagSource {
public:
    // Loads a file as a tracker module and gives its name (nullopt when it
    // does not load), freeing the module again.
    using ModuleLoader = std::function<std::optional<std::string>(const std::string& path)>;

    explicit ReaderTagSource(ModuleLoader moduleLoader = {})
        : moduleLoader_(std::move(moduleLoader)) {}

    void setModuleLoader(ModuleLoader loader) { moduleLoader_ = std::move(loader); }

    bool fileExists(const std::string& path) override;
    std::optional<ArtistTitle> id3v1(const std::string& path) override;
    std::optional<ArtistTitle> id3v2(const std::string& path) override;
    std::optional<ArtistTitle> oggVorbis(const std::string& path) override;
    std::optional<ArtistTitle> wma(const std::string& path) override;
    std::optional<std::string> moduleName(const std::string& path) override;
    std::optional<ArtistTitle> otherFormat(const std::string& path, std::string_view ext) override;

private:
    Id3v1Tag id3v1_;
    Id3v2Tag id3v2_;
    OggVorbisFile ogg_;
    WmaFile wma_;
    ModuleLoader moduleLoader_;
};

} // namespace velmora::playlist
