// SPDX-License-Identifier: MIT
#pragma once

// Pieces of the JSON `psdl dump` writes. `psdl apply` compares its edits with
// them a piece at a time, so the two commands cannot drift apart on the
// format while neither holds a whole dump as a tree.

#include "tool_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <string>
#include <vector>

namespace psdltool {

// The members of the dump's `lists`, in the order the dump writes them.
struct DumpList {
    const char* name;
    std::vector<std::string> quenmarsh::LoadRows::*rows;
};
inline constexpr std::array<DumpList, 6> kDumpLists = {{{"Combo1", &quenmarsh::LoadRows::combo1},
                                                        {"List2", &quenmarsh::LoadRows::list2},
                                                        {"List6", &quenmarsh::LoadRows::list6},
                                                        {"List7", &quenmarsh::LoadRows::list7},
                                                        {"List8", &quenmarsh::LoadRows::list8},
                                                        {"List9", &quenmarsh::LoadRows::list9}}};

// How many entries polygon `p`'s `points` has, and the entry at 1-based
// position `k`.
std::int64_t pointCount(const quenmarsh::TerrainDocument& doc, std::int32_t p);
std::int32_t pointAt(const quenmarsh::TerrainDocument& doc, std::int32_t p, std::int64_t k);

// One element of `polygons` (1-based `p`), one member of `lists`, and
// `textureNames`, as the dump writes them.
QJsonObject polygonJson(const quenmarsh::TerrainDocument& doc, std::int32_t p);
QJsonArray rowsJson(const std::vector<std::string>& rows);
QJsonArray textureNamesJson(const quenmarsh::TerrainDocument& doc);

} // namespace psdltool
