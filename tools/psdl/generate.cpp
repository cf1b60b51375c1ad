// SPDX-License-Identifier: MIT
#include "subcommands.h"
#include "tool_support.h"

#include "file_io.h"
#include "terrain_generator.h"

namespace psdltool {

namespace {

// A whole number in lo..hi from an option's text, or empty.
std::optional<std::int32_t> boundedInt(const QString& text, std::int32_t lo, std::int32_t hi) {
    // ok turns false for empty text, for trailing letters and for a fraction such as "1.5", so
    // these give an empty result just as a number out of range does.
    bool ok = false;
    // Parsed in 64 bits so that a number too big for the result type is still compared with the
    // limits instead of wrapping: "3000000000" arrives whole and fails value > hi. Text beyond 64
    // bits clears ok.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < lo || value > hi)
        return std::nullopt;
    // The cast loses nothing, because lo and hi are themselves 32-bit and the value lies between
    // them.
    return static_cast<std::int32_t>(value);
}

} // namespace

// Checks the options one after another and stops at the first bad one with a message and
// kBadUsage. Generation starts only when all of them have passed, so a wrong command line never
// touches OUT.
int runGenerate(const QStringList& arguments) {
    // A default-constructed set of options supplies both the numbers in the help text and the
    // default values of the parser, so the two follow the generator when its defaults change.
    const quenmarsh::GeneratorOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Write a synthetic city terrain file: a street grid of blocks with "
                       "closed outlines, textures, detail points and heights. The same options "
                       "always give the same bytes."));
    // The default is registered as text, so an absent option goes through the same parsing and
    // range check below as one that was given.
    const QCommandLineOption vertices(QStringLiteral("vertices"),
                                      QStringLiteral("Number of vertices, 0 to %1 (default %2).")
                                          .arg(quenmarsh::kGeneratorMaxVertices)
                                          .arg(defaults.vertices),
                                      QStringLiteral("N"), QString::number(defaults.vertices));
    const QCommandLineOption polygons(QStringLiteral("polygons"),
                                      QStringLiteral("Number of polygons, 0 to %1 (default %2).")
                                          .arg(quenmarsh::kGeneratorMaxPolygons)
                                          .arg(defaults.polygons),
                                      QStringLiteral("P"), QString::number(defaults.polygons));
    const QCommandLineOption textures(
        QStringLiteral("textures"),
        QStringLiteral("Number of texture names, 0 to %1 (default %2).")
            .arg(quenmarsh::kGeneratorMaxTextures)
            .arg(defaults.textures),
        QStringLiteral("T"), QString::number(defaults.textures));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the layout, a whole number from 0 to "
                                                 "18446744073709551615 (default %1).")
                                      .arg(defaults.seed),
                                  QStringLiteral("S"), QString::number(defaults.seed));
    const QCommandLineOption stress(
        QStringLiteral("stress"),
        QStringLiteral("Fill every polygon's point list to the editor's capacity of 7000 "
                       "positions (about 40 MB for 2000 polygons)."));
    const QCommandLineOption longLines(
        QStringLiteral("long-lines"),
        QStringLiteral("With --stress: outlines and detail lines join vertices from all over the "
                       "city instead of neighbours in one block."));
    const QCommandLineOption scattered(
        QStringLiteral("scattered"),
        QStringLiteral("With --stress: every outline and detail position a vertex from anywhere "
                       "in the city, so that nearly every line differs (the hardest file to "
                       "draw)."));
    // This option and --shared-rings have no default value: whether they were given is found with
    // isSet, and their values are read only then.
    const QCommandLineOption detailRing(
        QStringLiteral("detail-ring"),
        QStringLiteral("With --long-lines: each polygon's detail lines walk a ring of N vertices "
                       "from all over the city, 1 to 7000 (more distinct long lines as N grows)."),
        QStringLiteral("N"));
    const QCommandLineOption sharedRings(
        QStringLiteral("shared-rings"),
        QStringLiteral("With --stress: R rings of vertices from all over the city, 1 to %1, "
                       "shared by the polygons: each outline and each polygon's detail lines "
                       "walk one of them from a place of their own in it.")
            .arg(quenmarsh::kGeneratorMaxPolygons),
        QStringLiteral("R"));
    // This one does have a default, used when --shared-rings comes alone. isSet still tells
    // whether the user typed it, which the check further down relies on.
    const QCommandLineOption ringSize(
        QStringLiteral("ring-size"),
        QStringLiteral("With --shared-rings: each ring holds 2 to N vertices, N from 2 to 7000 "
                       "(default %1).")
            .arg(defaults.sharedRingSize),
        QStringLiteral("N"), QString::number(defaults.sharedRingSize));
    const QCommandLineOption shift(
        QStringLiteral("shift"),
        QStringLiteral("Move every vertex by S units on both axes, -%1 to %1 (default 0: the "
                       "city lies around the origin).")
            .arg(quenmarsh::kGeneratorMaxShift),
        QStringLiteral("S"), QStringLiteral("0"));
    parser.addOptions({vertices, polygons, textures, seed, stress, longLines, scattered, detailRing,
                       sharedRings, ringSize, shift});
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The file to write."));
    // A status here means that the command is already finished, and it is passed on as it is. Past
    // this point there is one positional argument, which the constFirst() at the end counts on.
    if (auto status = parseSubcommand(parser, QStringLiteral("generate"), arguments, 1, 1))
        return *status;

    quenmarsh::GeneratorOptions options;
    // Ties an option to its upper limit and to the field that takes its value. The target is a
    // reference into options, so the loop stores straight into the structure that is handed to the
    // generator.
    struct Bounded {
        const QCommandLineOption& option;
        std::int32_t max;
        std::int32_t& target;
    };
    for (const Bounded& b :
         {Bounded{vertices, quenmarsh::kGeneratorMaxVertices, options.vertices},
          Bounded{polygons, quenmarsh::kGeneratorMaxPolygons, options.polygons},
          Bounded{textures, quenmarsh::kGeneratorMaxTextures, options.textures}}) {
        const QString text = parser.value(b.option);
        const auto value = boundedInt(text, 0, b.max);
        if (!value) {
            // The user's text is filled in last: a percent sign followed by a digit in it is then
            // not taken for a placeholder by a later arg().
            printError(
                QStringLiteral("generate: --%1 must be a whole number from 0 to %2, not '%3'")
                    .arg(b.option.names().constFirst())
                    .arg(b.max)
                    .arg(text));
            return kBadUsage;
        }
        b.target = *value;
    }
    bool seedOk = false;
    // The seed may use the whole unsigned 64-bit range, which boundedInt cannot return, so it is
    // parsed on its own. 18446744073709551615 is accepted, and one more overflows and clears
    // seedOk.
    options.seed = parser.value(seed).toULongLong(&seedOk);
    if (!seedOk) {
        printError(QStringLiteral("generate: --seed must be a whole number from 0 to "
                                  "18446744073709551615, not '%1'")
                       .arg(parser.value(seed)));
        return kBadUsage;
    }
    // The flags are only copied here. Whether they are allowed together is checked after all the
    // values have been read.
    options.fillPointLists = parser.isSet(stress);
    options.longLines = parser.isSet(longLines);
    options.scattered = parser.isSet(scattered);
    // When the option is absent, options.detailRing keeps the generator's default.
    if (parser.isSet(detailRing)) {
        const auto ring = boundedInt(parser.value(detailRing), 1, 7000);
        if (!ring) {
            printError(QStringLiteral("generate: --detail-ring must be a whole number from 1 to "
                                      "7000, not '%1'")
                           .arg(parser.value(detailRing)));
            return kBadUsage;
        }
        // Only the direct requirement is tested here. --long-lines in turn needs --stress, so
        // "--detail-ring 50 --long-lines" passes this point and is refused by the last loop, with
        // a message that names --long-lines.
        if (!options.longLines) {
            printError(QStringLiteral("generate: --detail-ring needs --long-lines"));
            return kBadUsage;
        }
        options.detailRing = *ring;
    }
    if (parser.isSet(sharedRings)) {
        const auto rings =
            boundedInt(parser.value(sharedRings), 1, quenmarsh::kGeneratorMaxPolygons);
        // Without --ring-size this reads the registered default, so "--shared-rings 3" alone gives
        // three rings with the default size limit. A bad value in either option leads to the one
        // message below.
        const auto size = boundedInt(parser.value(ringSize), 2, 7000);
        if (!rings || !size) {
            printError(QStringLiteral("generate: --shared-rings must be a whole number from 1 to "
                                      "%1 and --ring-size one from 2 to 7000")
                           .arg(quenmarsh::kGeneratorMaxPolygons));
            return kBadUsage;
        }
        options.sharedRings = *rings;
        options.sharedRingSize = *size;
    } else if (parser.isSet(ringSize)) {
        // A ring size without rings would have no effect, so it is refused rather than silently
        // ignored.
        printError(QStringLiteral("generate: --ring-size needs --shared-rings"));
        return kBadUsage;
    }
    // The range is the same on both sides of zero, and the default text "0" passes through the
    // same check.
    const auto shiftBy = boundedInt(parser.value(shift), -quenmarsh::kGeneratorMaxShift,
                                    quenmarsh::kGeneratorMaxShift);
    if (!shiftBy) {
        printError(QStringLiteral("generate: --shift must be a whole number from -%1 to %1, not "
                                  "'%2'")
                       .arg(quenmarsh::kGeneratorMaxShift)
                       .arg(parser.value(shift)));
        return kBadUsage;
    }
    options.shift = *shiftBy;
    // Pointers spare a copy of each option. --detail-ring and --ring-size are not in the list
    // because the checks above already tie them to --long-lines and --shared-rings, which are.
    for (const QCommandLineOption* needsStress : {&longLines, &scattered, &sharedRings}) {
        if (parser.isSet(*needsStress) && !options.fillPointLists) {
            printError(QStringLiteral("generate: --%1 needs --stress")
                           .arg(needsStress->names().constFirst()));
            return kBadUsage;
        }
    }

    // The whole file is built in memory before anything is written, so running out of memory here
    // leaves OUT as it was; main turns the exception into a message.
    const std::vector<std::uint8_t> bytes = quenmarsh::generateTerrain(options);
    if (auto error = quenmarsh::shell::writeFileAtomically(
            parser.positionalArguments().constFirst(), bytes)) {
        // The command line was fine by now, so a failed write has a status of its own,
        // kFileFailed, which scripts can tell from kBadUsage.
        printError(error->message);
        return kFileFailed;
    }
    return kSuccess;
}

} // namespace psdltool
