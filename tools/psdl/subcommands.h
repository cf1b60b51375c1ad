// SPDX-License-Identifier: MIT
#pragma once

// The subcommands of psdl. A new one is a function in a file of its own,
// declared here and listed in the table in subcommands.cpp.

#include <QStringList>

#include <span>

namespace psdltool {

struct Subcommand {
    const char* name;     // as typed: "info"
    const char* synopsis; // what follows the name in a usage line: "FILE"
    const char* summary;  // one line for `psdl --help`
    // Gets the arguments after the subcommand's name; returns the exit status.
    int (*run)(const QStringList& arguments);
};

std::span<const Subcommand> subcommands();

int runInfo(const QStringList& arguments);
int runCheck(const QStringList& arguments);
int runDump(const QStringList& arguments);
int runResave(const QStringList& arguments);
int runGenerate(const QStringList& arguments);
int runRender(const QStringList& arguments);
int runApply(const QStringList& arguments);
int runDiff(const QStringList& arguments);

} // namespace psdltool
