#pragma once
// Thumbnail loads outside the library (the XMP writer's re-encoded project thumbnail) go through
// an image resource, so that they decode with the same chain as the pictures of a project.

// Registers the image resource as the thumbnail loader (qc::thumbnail::SetThumbnailImageFactory).
void RegisterImageResourceThumbnails();
