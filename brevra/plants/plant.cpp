// Brevra plants as a library: descriptions, presets, preset files, growing. See plant.h.
#include "brevra/plants/plant.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <cmath>
#include <nlohmann/json.hpp>  // Required for: reading preset files (header-only, not exported)
#include <stdexcept>
#include <variant>

#include "brevra/geometry/gl_stream.h"
#include "brevra/geometry/random.h"
#include "brevra/geometry/render.h"
#include "brevra/mesh/capture_hook.h"
#include "brevra/plants/foliage_volume.h"
#include "brevra/plants/fractal_tree.h"

namespace brevra {
namespace {

// ---------------------------------------------------------------------------------------------
// The fields: key, place, range
// ---------------------------------------------------------------------------------------------
struct Field {
  const char* key;
  std::variant<std::int32_t PlantDescription::*, float PlantDescription::*,
               double PlantDescription::*, float (PlantDescription::*)[3]>
      member;
  double min, max;
};

const Field kFields[] = {
    {"sides", &PlantDescription::Sides, 3, 64},
    {"depth", &PlantDescription::Depth, 0, 5},
    {"bark_size", &PlantDescription::BarkSize, 0.01, 10},
    {"tufts", &PlantDescription::Tufts, 0, 50},
    {"tuft_size", &PlantDescription::TuftSize, 0.01, 5},
    {"volume", &PlantDescription::Volume, 0, 10},
    {"stretch", &PlantDescription::Stretch, 0, 5},
    {"radius", &PlantDescription::Radius, 0.001, 1},
    {"height", &PlantDescription::Height, 0.01, 10},
    {"branch_scale", &PlantDescription::BranchScale, 0.05, 1.5},
    {"leaf_spacing", &PlantDescription::LeafSpacing, 0, 2},
    {"second_scale", &PlantDescription::SecondScale, 0, 2},
    {"twist_range", &PlantDescription::TwistRange, 0, 360},
    {"spread_range", &PlantDescription::SpreadRange, 0, 360},
    {"tilt_base", &PlantDescription::TiltBase, -180, 180},
    {"tilt_range", &PlantDescription::TiltRange, 0, 180},
    {"scale", &PlantDescription::Scale, 0.001, 1000},
};

// "from 0 to 5", with numbers in their shortest form.
std::string Number(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
std::string Number(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string RangeText(const Field& f, bool whole) {
  return std::string(f.key) + " must be " + (whole ? "a whole number" : "a number") + " from " +
         Number(f.min) + " to " + Number(f.max);
}

bool InRange(double v, const Field& f) { return std::isfinite(v) && v >= f.min && v <= f.max; }

// ---------------------------------------------------------------------------------------------
// Presets: the demo's bush first, then plants each visibly its own
// ---------------------------------------------------------------------------------------------
PlantPreset Preset(const char* name, const char* about, PlantDescription p) {
  return PlantPreset{name, about, p};
}

std::vector<PlantPreset> MakePresets() {
  std::vector<PlantPreset> presets;
  presets.push_back(Preset("demo", "the demo's bush", {}));
  {
    PlantDescription p;
    p.Sides = 6;
    p.Tufts = 9;
    p.TuftSize = 0.22f;
    p.Volume = 0.9f;
    p.Stretch[1] = 0.4f;
    presets.push_back(Preset("shrub", "denser, rounder leaf clumps", p));
  }
  {
    PlantDescription p;
    p.Sides = 10;
    p.Depth = 3;
    p.BarkSize = 0.25f;
    p.Tufts = 4;
    p.TuftSize = 0.38f;
    p.Volume = 0.6f;
    presets.push_back(Preset("tree", "one more branching, large sparse leaves", p));
  }
  {
    PlantDescription p;
    p.Sides = 6;
    p.Depth = 1;
    p.BarkSize = 0.15f;
    p.Tufts = 3;
    p.TuftSize = 0.25f;
    p.Volume = 0.5f;
    presets.push_back(Preset("sapling", "one branching, few small tufts", p));
  }
  {
    PlantDescription p;
    p.Depth = 3;
    p.Height = 1.15f;
    p.BranchScale = 0.78f;
    p.TiltBase = 62;
    p.TiltRange = 25;
    p.Tufts = 4;
    p.TuftSize = 0.26f;
    p.Stretch[1] = 0.8f;
    presets.push_back(Preset("willow", "long branches bowing far out", p));
  }
  {
    PlantDescription p;
    p.Sides = 10;
    p.Depth = 3;
    p.Height = 0.9f;
    p.BranchScale = 0.72f;
    p.TiltBase = 10;
    p.TiltRange = 6;
    p.SpreadRange = 15;
    p.Tufts = 8;
    p.TuftSize = 0.18f;
    p.Volume = 0.35f;
    p.Stretch[0] = 0.6f;
    p.Stretch[1] = 1.0f;
    p.Stretch[2] = 0.6f;
    p.Scale = 4.5f;
    presets.push_back(Preset("topiary", "a round crown on a tall bare stem", p));
  }
  {
    PlantDescription p;
    p.Sides = 12;
    p.Depth = 3;
    p.Radius = 0.11f;
    p.Height = 0.7f;
    p.BranchScale = 0.68f;
    p.TiltBase = 45;
    p.TwistRange = 60;
    p.SecondScale = 0.5f;
    p.Tufts = 6;
    p.TuftSize = 0.24f;
    p.Volume = 0.45f;
    presets.push_back(Preset("bonsai", "short thick trunk, wide flat crown", p));
  }
  {
    PlantDescription p;
    p.Depth = 2;
    p.Height = 0.8f;
    p.TiltBase = 70;
    p.TiltRange = 15;
    p.TwistRange = 360;
    p.SecondScale = 0.9f;
    p.Tufts = 12;
    p.TuftSize = 0.3f;
    p.Volume = 1.1f;
    p.Stretch[1] = 0.6f;
    presets.push_back(Preset("hedge", "low and spreading, thick with leaves", p));
  }
  return presets;
}

// ---------------------------------------------------------------------------------------------
// Growing: the plant's materials and leaf model, as the demo's callbacks are
// ---------------------------------------------------------------------------------------------
std::uint32_t g_clump = 0;  // the clump list of the plant being grown
PlantTextures g_textures;   // the textures its materials bind

void LeafModel() { AddVolumeFogliage(g_clump); }
void BarkMaterial() { gl::BindTexture(GL_TEXTURE_2D, g_textures.Bark); }
void LeafMaterial() { gl::BindTexture(GL_TEXTURE_2D, g_textures.Leaves); }

void Refuse(const PlantDescription& plant) {
  std::string error;
  if (!CheckPlantDescription(plant, error)) throw std::out_of_range("plant description: " + error);
}

// ---------------------------------------------------------------------------------------------
// Wind data: every vertex's place in the branch hierarchy
// ---------------------------------------------------------------------------------------------
constexpr float kLeafRim = 0.85f;  // a leaf disc's rim radius in its own frame

// One branch segment as drawn: its frame (the matrix its list was called with) and where it
// starts and ends; the way from the trunk's foot to its base, once the hierarchy is known.
struct Segment {
  MeshMatrix frame;
  float base[3], tip[3];
  float length = 0;
  float path = 0;
  float phase = 0;
};

struct WindRecipe {
  std::uint32_t branch, leaf, twig, trunk;  // the tree's lists (fractal_tree.h gives the order)
  float height;                             // a segment's length in its own frame
  std::vector<Segment> segments;
  std::map<std::array<float, 16>, std::uint32_t> byFrame;
  // The last list calls asked about: a list's vertices come one after another.
  std::uint64_t lastCall = 0;
  std::uint32_t lastSegment = 0;
  std::uint64_t lastLeafCall = 0;
  float lastAlong = 0;
};

void Apply(const MeshMatrix& m, float x, float y, float z, float out[3]) {
  out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
  out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
  out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// The segment drawn in the list call `call` with `frame` (a twig's leaves and its own segment
// come from two calls with one frame).
std::uint32_t SegmentOf(WindRecipe& r, std::uint64_t call, const MeshMatrix& frame) {
  if (call == r.lastCall) return r.lastSegment;
  r.lastCall = call;
  std::array<float, 16> key;
  std::copy(frame.begin(), frame.end(), key.begin());
  const auto [it, added] = r.byFrame.emplace(key, static_cast<std::uint32_t>(r.segments.size()));
  if (added) {
    Segment s;
    s.frame = frame;
    Apply(frame, 0, 0, 0, s.base);
    Apply(frame, 0, r.height, 0, s.tip);  // the segment's list turns its tube up the y axis
    s.length = std::hypot(s.tip[0] - s.base[0], s.tip[1] - s.base[1], s.tip[2] - s.base[2]);
    r.segments.push_back(s);
  }
  r.lastSegment = it->second;
  return it->second;
}

// The replay's hook: (segment, place along it, flutter) for now; GrowPlant turns the first two
// into the bend weight and the phase once every segment is known.
void WindOf(const detail::ReplayVertex& v, float wind[3], void* user) {
  WindRecipe& r = *static_cast<WindRecipe*>(user);
  int segment = -1, leaf = -1, twig = -1;
  for (std::size_t i = 0; i < v.depth; ++i) {
    const std::uint32_t list = v.lists[i];
    if (list == r.branch || list == r.trunk) segment = static_cast<int>(i);
    if (list == r.leaf && leaf < 0) leaf = static_cast<int>(i);
    if (list == r.twig && leaf < 0) twig = static_cast<int>(i);
  }
  if (leaf >= 0 && twig >= 0) {
    // A leaf: on its twig (a branch segment called with the twig's own frame), at its stem.
    const std::uint32_t id = SegmentOf(r, v.calls[twig], v.matrices[twig]);
    if (v.calls[leaf] != r.lastLeafCall) {
      const Segment& s = r.segments[id];
      float stem[3];
      Apply(v.matrices[leaf], 0, 0, 0, stem);
      float along = 0, axis2 = 0;
      for (int k = 0; k < 3; ++k) {
        along += (stem[k] - s.base[k]) * (s.tip[k] - s.base[k]);
        axis2 += (s.tip[k] - s.base[k]) * (s.tip[k] - s.base[k]);
      }
      r.lastLeafCall = v.calls[leaf];
      r.lastAlong = axis2 > 0 ? std::clamp(along / axis2, 0.0f, 1.0f) : 0.0f;
    }
    wind[0] = static_cast<float>(id);
    wind[1] = r.lastAlong;
    wind[2] = std::min(1.0f, std::hypot(v.local[0], v.local[1]) / kLeafRim);
  } else if (segment >= 0) {
    // Bark: the tube's vertices are sent along z, from 0 at its base to its length at its tip.
    wind[0] = static_cast<float>(SegmentOf(r, v.calls[segment], v.matrices[segment]));
    wind[1] = r.height > 0 ? std::clamp(v.local[2] / r.height, 0.0f, 1.0f) : 0.0f;
    wind[2] = 0;
  } else {
    wind[0] = -1;  // nothing of the tree's (a clump's core sphere): still
    wind[1] = wind[2] = 0;
  }
}

// The way along the hierarchy to every segment's base: each starts where another ends (the
// segment drawn before it whose tip is nearest), the trunk at the foot.
void WalkHierarchy(WindRecipe& r, float scale) {
  const float near = 1e-4f * scale;
  for (std::size_t i = 0; i < r.segments.size(); ++i) {
    Segment& s = r.segments[i];
    float best = near;
    for (std::size_t j = 0; j < i; ++j) {  // parents are drawn before their children
      const Segment& p = r.segments[j];
      const float d = std::hypot(s.base[0] - p.tip[0], s.base[1] - p.tip[1], s.base[2] - p.tip[2]);
      if (d <= best) {
        best = d;
        s.path = p.path + p.length;
      }
    }
    // A phase of its own, the same for the same segment in every run.
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u + 0x9E3779B9u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    s.phase = static_cast<float>(h >> 8) / 16777216.0f;
  }
}

}  // namespace

const std::vector<PlantPreset>& PlantPresets() {
  static const std::vector<PlantPreset> presets = MakePresets();
  return presets;
}

const PlantPreset* FindPlantPreset(std::string_view Name) {
  for (const PlantPreset& p : PlantPresets()) {
    if (p.Name == Name) return &p;
  }
  return nullptr;
}

bool CheckPlantDescription(const PlantDescription& Plant, std::string& Error) {
  for (const Field& f : kFields) {
    bool ok = true;
    bool whole = false;
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(Plant.*member)>;
          if constexpr (std::is_array_v<T>) {
            for (float v : Plant.*member) ok = ok && InRange(v, f);
          } else {
            whole = std::is_integral_v<T>;
            ok = InRange(static_cast<double>(Plant.*member), f);
          }
        },
        f.member);
    if (!ok) {
      Error = RangeText(f, whole);
      return false;
    }
  }
  return true;
}

bool ReadPlantPreset(std::string_view Json, PlantPreset& Out, std::string& Error, bool FromOut) {
  using nlohmann::json;
  json doc;
  try {
    doc = json::parse(Json.begin(), Json.end());
  } catch (const json::parse_error& e) {
    Error = "not a JSON file: " + std::string(e.what());
    return false;
  }
  if (!doc.is_object()) {
    Error = "a preset file holds one JSON object ({\"key\": value, ...})";
    return false;
  }
  PlantPreset result = FromOut ? Out : PlantPreset{};
  for (const auto& [key, value] : doc.items()) {
    if (key == "name" || key == "about") {
      if (!value.is_string()) {
        Error = key + " must be a text";
        return false;
      }
      (key == "name" ? result.Name : result.About) = value.get<std::string>();
      continue;
    }
    const Field* field = nullptr;
    for (const Field& f : kFields) {
      if (key == f.key) field = &f;
    }
    if (field == nullptr) {
      Error = "unknown key \"" + key + "\"";
      return false;
    }
    bool ok = true;
    bool whole = false;
    std::visit(
        [&](auto member) {
          auto& slot = result.Plant.*member;
          using T = std::remove_reference_t<decltype(slot)>;
          if constexpr (std::is_array_v<T>) {
            ok = value.is_array() && value.size() == 3;
            for (std::size_t i = 0; ok && i < 3; ++i) {
              ok = value[i].is_number() && InRange(value[i].get<double>(), *field);
              if (ok) slot[i] = value[i].get<float>();
            }
          } else {
            whole = std::is_integral_v<T>;
            ok = value.is_number() && InRange(value.get<double>(), *field);
            if (ok && whole) ok = std::floor(value.get<double>()) == value.get<double>();
            if (ok) slot = static_cast<T>(value.get<double>());
          }
        },
        field->member);
    if (!ok) {
      Error = std::holds_alternative<float(PlantDescription::*)[3]>(field->member)
                  ? std::string(field->key) + " must be three numbers from " + Number(field->min) +
                        " to " + Number(field->max)
                  : RangeText(*field, whole);
      return false;
    }
  }
  Out = std::move(result);
  return true;
}

std::string WritePlantPreset(const PlantPreset& Preset) {
  nlohmann::json text;
  std::string out = "{\n";
  auto line = [&out](const std::string& key, const std::string& value, bool last) {
    out += "  \"" + key + "\": " + value + (last ? "\n" : ",\n");
  };
  if (!Preset.Name.empty()) line("name", nlohmann::json(Preset.Name).dump(), false);
  if (!Preset.About.empty()) line("about", nlohmann::json(Preset.About).dump(), false);
  const std::size_t n = std::size(kFields);
  for (std::size_t i = 0; i < n; ++i) {
    const Field& f = kFields[i];
    std::string value;
    std::visit(
        [&](auto member) {
          const auto& v = Preset.Plant.*member;
          using T = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_array_v<T>) {
            value = "[" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + "]";
          } else if constexpr (std::is_integral_v<T>) {
            value = std::to_string(v);
          } else {
            value = Number(v);
          }
        },
        f.member);
    line(f.key, value, i + 1 == n);
  }
  return out + "}\n";
}

std::uint32_t CompilePlant(const PlantDescription& Plant, std::uint32_t Seed,
                           const PlantTextures& Textures) {
  Refuse(Plant);
  g_textures = Textures;
  RandomSeed(Seed);
  // A clump centred on its twig, no core sphere, as in the demo; then the tree whose leaf model
  // calls it.
  SetVolumeFogliage(0, 0, 0, 0, Plant.Volume, Plant.Stretch[0], Plant.Stretch[1], Plant.Stretch[2],
                    Plant.Tufts, Plant.TuftSize, 1, g_clump, false);
  TreeShape shape;
  shape.Radius = Plant.Radius;
  shape.Height = Plant.Height;
  shape.BranchScale = Plant.BranchScale;
  shape.LeafSpacing = Plant.LeafSpacing;
  shape.SecondScale = Plant.SecondScale;
  shape.TwistRange = Plant.TwistRange;
  shape.SpreadRange = Plant.SpreadRange;
  shape.TiltBase = Plant.TiltBase;
  shape.TiltRange = Plant.TiltRange;
  std::uint32_t tree = 0;
  TreeShapedFractal3D(tree, LeafModel, BarkMaterial, LeafMaterial, Plant.Sides, Plant.Depth,
                      Plant.BarkSize, shape);
  return tree;
}

Mesh GrowPlant(const PlantDescription& Plant, std::uint32_t Seed, bool Wind) {
  Refuse(Plant);
  MeshRecordStart();
  SetGLRefractive();  // the demo's culling: the bark is single-sided
  PlantTextures textures;
  gl::GenTextures(1, &textures.Bark);
  gl::GenTextures(1, &textures.Leaves);
  const std::uint32_t tree = CompilePlant(Plant, Seed, textures);
  MeshCaptureStop();
  Mesh mesh;
  MeshMatrix scale = MeshIdentity;
  scale[0] = scale[5] = scale[10] = Plant.Scale;
  if (!Wind) {
    MeshAddList(mesh, tree, scale);
  } else {
    // The tree's lists come before it: branch segment, leaf, twig, trunk segment, tree.
    WindRecipe recipe{tree - 4, tree - 3, tree - 2, tree - 1, Plant.Height, {}, {}};
    detail::MeshAddListWithWind(mesh, tree, scale, WindOf, &recipe);
    WalkHierarchy(recipe, Plant.Scale);
    float farthest = 0;
    for (const Segment& s : recipe.segments) farthest = std::max(farthest, s.path + s.length);
    for (MeshPart& part : mesh.Parts) {
      for (std::size_t i = 0; i + 2 < part.Wind.size(); i += 3) {
        const int id = static_cast<int>(part.Wind[i]);
        if (id < 0 || farthest <= 0) {
          part.Wind[i] = part.Wind[i + 1] = 0;
          continue;
        }
        const Segment& s = recipe.segments[static_cast<std::size_t>(id)];
        part.Wind[i] = (s.path + part.Wind[i + 1] * s.length) / farthest;
        part.Wind[i + 1] = s.phase;
      }
    }
  }
  MeshCaptureClear();
  for (MeshPart& part : mesh.Parts) part.Name = part.AlphaCutoff >= 0 ? "leaves" : "bark";
  return mesh;
}

}  // namespace brevra
