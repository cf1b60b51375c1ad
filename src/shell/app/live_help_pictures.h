// SPDX-License-Identifier: MIT
#pragma once

// The help page's pictures, taken from the program's own widgets so that they
// always show the program as it is: a main window that is never shown opens a
// small town from our generator, picks the polygon nearest the middle and its
// first point, and each picture is a grab of the control the page explains,
// or of a canvas drawn by the editor's own drawing code.
//
// Nothing is made until the Help window first asks for a picture, so start-up
// pays nothing for it. A picture that cannot be made comes back null, and the
// help page then draws its likeness instead.
//
//     form.setHelpPictureProvider(liveHelpPictures());

#include "help_pictures.h"

namespace quenmarsh::shell {

HelpPictureProvider liveHelpPictures();

} // namespace quenmarsh::shell
