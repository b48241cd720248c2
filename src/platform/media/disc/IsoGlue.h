#pragma once
/* Builds ISO 9660 images (Rock Ridge and Joliet names) from a flat list of folders and files with
 * libisofs. The disc libraries are reached from one C unit only: libburn's header wraps its
 * declarations in a namespace under C++ while libisofs's declares the same structures globally,
 * so no C++ unit can include both. */

#ifdef __cplusplus
extern "C" {
#endif

struct qc_iso_entry {
    int parent;         /* index of the parent folder's entry, -1 for an item under the root */
    int is_folder;      /* non-zero for a folder */
    const char* name;   /* the name on the disc, UTF-8 */
    const char* source; /* a file's source path */
};

/* Entries come after their parents. Each returns 0 or a negative libisofs error, whose text goes
 * into err (err_size bytes, always terminated). */

/* The size of the image in 2048-byte blocks, computed without writing it. */
int qc_iso_measure(const struct qc_iso_entry* entries, int count, const char* volume,
                   long long* blocks, char* err, int err_size);
/* Writes the image into the file at path (replaced). */
int qc_iso_write(const struct qc_iso_entry* entries, int count, const char* volume,
                 const char* path, char* err, int err_size);

#ifdef __cplusplus
}
#endif
