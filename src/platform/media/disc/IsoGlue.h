#pragma once
/* Builds ISO 9660 images (Rock Ridge and Joliet names) from a flat list of folders and files with
 * libisofs. The disc libraries are reached from one C unit only: libburn's header wraps its
 * declarations in a namespace under C++ while libisofs's declares the same structures globally,
 * so no C++ unit can include both. */

#ifdef __cplusplus
extern "C" {
#endif

struct qc_iso_entry {
    int parent;         /* index of the parent folder's entry, -1 for an item under the root,
                           -2 for one under parent_path, a folder of the session being grown */
    int is_folder;      /* non-zero for a folder */
    const char* name;   /* the name on the disc, UTF-8 */
    const char* source; /* a file's source path */
    const char* parent_path;
};

/* Entries come after their parents. Each returns 0 or a negative libisofs error, whose text goes
 * into err (err_size bytes, always terminated). */

/* The size of the image in 2048-byte blocks, computed without writing it. */
int qc_iso_measure(const struct qc_iso_entry* entries, int count, const char* volume,
                   long long* blocks, char* err, int err_size);
/* Writes the image into the file at path (replaced). */
int qc_iso_write(const struct qc_iso_entry* entries, int count, const char* volume,
                 const char* path, char* err, int err_size);

/* ---- drives (libburn; libburn's own signal handlers stay off) ---- */

struct qc_burn_drive {
    char path[4096]; /* libburn's persistent address */
    char vendor[16];
    char product[32];
    char revision[8];
};
struct qc_burn_disc {
    int media;                 /* the profile number, 0 without a disc, 255 unknown */
    int state;                 /* 0 blank, 1 appendable, 2 full or closed, -1 unknown */
    long long capacity_blocks; /* free 2048-byte blocks, -1 when not known */
    long long used_blocks;     /* the next writable address of an appendable disc */
    int sessions;
    int speeds[64]; /* bytes per second */
    int speed_count;
};
/* The state (9/10 lead-in, 11 writing, 12/13 lead-out) and blocks written; non-zero cancels. */
typedef int (*qc_burn_progress)(void* user, int state, long long blocks);

/* The optical drives (released with free()); 0 or -1. */
int qc_burn_scan(struct qc_burn_drive** drives, int* count, char* err, int err_size);
int qc_burn_inspect(const char* adr, struct qc_burn_disc* disc, char* err, int err_size);
/* Blanks (full or fast) or, for DVD+RW, BD-RE, DVD-RW restricted and DVD-RAM, formats. */
int qc_burn_erase(const char* adr, int full, char* err, int err_size);
/* Writes the image of the entries to the drive at adr ("stdio:PATH" for an image file): 0 written,
 * 1 cancelled, negative failed. close: no further session. */
int qc_iso_burn(const struct qc_iso_entry* entries, int count, const char* volume, const char* adr,
                int speed, int close, qc_burn_progress progress, void* user, char* err,
                int err_size);

/* Appends a session with the entries to the disc or image file at adr (libisoburn: the last
 * session's tree stays, the entries are added to it): 0 written, 1 cancelled, negative failed. */
int qc_iso_grow(const struct qc_iso_entry* entries, int count, const char* volume, const char* adr,
                int close, qc_burn_progress progress, void* user, char* err, int err_size);

/* Reads the tree of the last session of an ISO image (Rock Ridge names where present): visit gets
 * the parent's index (0 the root), the name, whether it is a folder, the size and the modification
 * time, and answers the new item's index (negative stops). 0 or a negative error. */
typedef int (*qc_iso_visit)(void* user, int parent, const char* name, int is_folder, long long size,
                            long long mtime);
int qc_iso_read_tree(const char* path, qc_iso_visit visit, void* user, char* err, int err_size);
/* The same for the disc in a drive (libisoburn: the last session of a multisession disc). */
int qc_iso_read_drive_tree(const char* adr, qc_iso_visit visit, void* user, char* err,
                           int err_size);

#ifdef __cplusplus
}
#endif
