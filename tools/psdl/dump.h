#pragma once

// The JSON object `psdl dump` writes. `psdl apply` builds it for its source
// too, so the two commands cannot drift apart on the format.

#include "tool_support.h"

#include <QJsonObject>

namespace psdltool {

// `terrain` must have been loaded with its rows built.
QJsonObject dumpObject(const LoadedTerrain& terrain);

} // namespace psdltool
