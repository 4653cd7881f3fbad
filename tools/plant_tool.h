// What fogliame-export and fogliame-snapshot share: the plant options (--seed, --preset,
// --preset-file, --save-preset), finding the scene's pictures (--pictures, the working folder,
// beside the program, the installed share/fogliame) and reading them with the library's
// decoders, as the texture slots read them, with the reason when they cannot be used.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevra/plants/plant.h"

namespace fogliame {

// ---------------------------------------------------------------------------------------------
// Plant options
// ---------------------------------------------------------------------------------------------
struct PlantOptions {
  std::string preset = "demo";
  std::optional<std::string> presetFile;  // applied over the preset
  std::optional<std::string> savePreset;  // write the description there and stop
  std::uint32_t seed = 0;
  bool seedGiven = false;
  bool presetGiven = false;  // --preset or --preset-file
};

// The help lines of the plant options, with their defaults.
extern const char* const kPlantOptionsHelp;

// Takes `name` (with `value`) when it is a plant option: true when taken; `error` is set (and
// true returned) for a bad value. False for any other option.
bool TakePlantOption(std::string_view name, const std::string& value, PlantOptions& options,
                     std::string& error);
// Parses an unsigned 32-bit decimal number; false for anything else (sign, blanks, overflow).
bool ParseSeed(const char* text, std::uint32_t& seed);

// The plant the options describe: the preset, then the preset file's keys over it. False with a
// message ("cannot read FILE: reason", "FILE: depth must be ...") for an unusable file.
bool ResolvePlant(const PlantOptions& options, brevra::PlantPreset& plant, std::string& error);
// The object's name in the files: "<preset>-seed<N>" (the preset file's name, else its stem).
std::string PlantName(const PlantOptions& options, const brevra::PlantPreset& plant,
                      std::uint32_t seed);
// Writes the preset file --save-preset asks for (all or nothing). False with the reason.
bool SavePreset(const std::string& path, const brevra::PlantPreset& plant, std::string& error);
// One line per built-in preset with its values, for --list-presets.
void PrintPresets(std::FILE* to);

// ---------------------------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------------------------
enum class Role { Floor, Bark, Leaves };
// The scene's picture file of a role: "Floor04.bmp", "corteccia02.bmp", "acacia.tga".
const char* PictureFile(Role role);

// The folder the pictures are taken from: `option` (--pictures) when given; else the first of
// the working folder, the program's own folder and the installed share/fogliame that holds one
// of `needed`; else the working folder.
std::filesystem::path PictureFolder(const std::optional<std::string>& option,
                                    const std::vector<Role>& needed);

struct Picture {
  std::string name;               // file stem: "acacia"
  std::vector<std::uint8_t> png;  // as the texture slots upload it, first row at the top
  int width = 0, height = 0;      // and its pixels, RGBA, rows in the order uploaded
  std::vector<std::uint8_t> rgba;
};

// Reads the picture of `role` from `folder` as the demo's texture slots would (BMP: 24 or 32
// bits; TGA: the TGA reader) and encodes it as PNG. False with why it cannot be used: "not
// found in DIR", the system's reason, or the reader's refusal.
bool LoadPicture(const std::filesystem::path& folder, Role role, Picture& out, std::string& why);

}  // namespace fogliame
