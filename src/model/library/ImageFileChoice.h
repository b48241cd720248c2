#pragma once
// Choosing a picture file for an object's image slot: the open-file dialog for image files, the
// file added to the library (or the library's image of that file taken), and the message the user
// sees when the file is not a picture.

#include "model/library/ResourceObject.h"

class CResourceLibrary;

namespace qc::library {

struct ImageFileChoice {
    ResourceObjectRef image; // null: nothing chosen
    bool cancelled = false;  // the dialog was closed without a file
};

// Asks the installed resource file chooser for an image file. A file the library cannot make an
// image of shows 24003 ("Image format is not recognized. File '%s' can not be opened.") with its
// path and gives no image.
ImageFileChoice ChooseImageFile(CResourceLibrary* library);

} // namespace qc::library
