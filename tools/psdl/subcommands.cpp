// SPDX-License-Identifier: MIT
#include "subcommands.h"

#include <array>

namespace psdltool {

namespace {

// Maps each subcommand's typed name to its usage texts and the function that runs it, so that a
// caller can find, list and start commands from one table.
const auto kSubcommands = std::to_array<Subcommand>({
    {"info", "FILE", "Show the totals of a terrain file and its size in bytes.", runInfo},
    {"check", "FILE...", "Load each file and say whether it loads.", runCheck},
    {"dump", "FILE", "Write the loaded tables and list rows as JSON.", runDump},
    {"resave", "SRC DST", "Load SRC and write what the editor's Save writes for it to DST.",
     runResave},
    {"apply", "SRC EDITS DST",
     "Write SRC with the vertex coordinates of an edited dump to DST, as Save writes it.",
     runApply},
    {"diff", "[--json] A B", "Show the vertices an edit changed and whether the rest is the same.",
     runDiff},
    {"generate", "[options] OUT", "Write a synthetic city terrain file.", runGenerate},
    {"render", "[options] FILE OUT.png", "Draw a terrain file into a PNG picture.", runRender},
});

} // namespace

// The span refers to the table itself, not a copy; the table has static storage, so the span stays
// valid while the program runs.
std::span<const Subcommand> subcommands() {
    return kSubcommands;
}

} // namespace psdltool
