#include "platform/media/disc/IsoGlue.h"

#include <errno.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

/* libburn is not included here (yet): libisofs then declares the burn source itself. */
#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

static pthread_once_t g_once = PTHREAD_ONCE_INIT;
static int g_init = -1;

static void init_library(void) {
    g_init = iso_init();
    if (g_init >= 0)
        iso_set_local_charset("UTF-8", 0);
}

static void set_error(char* err, int err_size, int code, const char* what) {
    if (!err || err_size <= 0)
        return;
    if (code < 0)
        snprintf(err, (size_t)err_size, "%s: %s", what, iso_error_to_msg(code));
    else
        snprintf(err, (size_t)err_size, "%s", what);
}

/* The image of the entries, or a negative error. */
static int build_image(const struct qc_iso_entry* entries, int count, const char* volume,
                       IsoImage** out, char* err, int err_size) {
    pthread_once(&g_once, init_library);
    if (g_init < 0) {
        set_error(err, err_size, g_init, "iso_init");
        return g_init;
    }
    IsoImage* image = NULL;
    int rc = iso_image_new(volume && *volume ? volume : "New_disc", &image);
    if (rc < 0) {
        set_error(err, err_size, rc, "iso_image_new");
        return rc;
    }
    iso_tree_set_follow_symlinks(image, 1);
    IsoDir** dirs = calloc((size_t)(count > 0 ? count : 1), sizeof(IsoDir*));
    if (!dirs) {
        iso_image_unref(image);
        set_error(err, err_size, 0, "out of memory");
        return (int)ISO_OUT_OF_MEM;
    }
    IsoDir* root = iso_image_get_root(image);
    for (int i = 0; i < count; ++i) {
        const struct qc_iso_entry* e = &entries[i];
        IsoDir* parent = root;
        if (e->parent >= 0) {
            if (e->parent >= i || !dirs[e->parent]) {
                rc = (int)ISO_WRONG_ARG_VALUE;
                set_error(err, err_size, rc, "entry order");
                break;
            }
            parent = dirs[e->parent];
        }
        if (e->is_folder) {
            rc = iso_tree_add_new_dir(parent, e->name, &dirs[i]);
            if (rc < 0) {
                set_error(err, err_size, rc, e->name);
                break;
            }
        } else {
            IsoNode* node = NULL;
            rc = iso_tree_add_new_node(image, parent, e->name, e->source, &node);
            if (rc < 0) {
                set_error(err, err_size, rc, e->source ? e->source : e->name);
                break;
            }
        }
        rc = 0;
    }
    free(dirs);
    if (rc < 0) {
        iso_image_unref(image);
        return rc;
    }
    *out = image;
    return 0;
}

static int make_options(IsoWriteOpts** opts, char* err, int err_size) {
    int rc = iso_write_opts_new(opts, 1); /* Rock Ridge */
    if (rc < 0) {
        set_error(err, err_size, rc, "iso_write_opts_new");
        return rc;
    }
    iso_write_opts_set_joliet(*opts, 1);
    iso_write_opts_set_iso_level(*opts, 3);        /* files of 4 GiB and more */
    iso_write_opts_set_relaxed_vol_atts(*opts, 1); /* the volume name as the user gave it */
    return 0;
}

/* The image of the entries with its write options; both released by the caller. */
static int prepare(const struct qc_iso_entry* entries, int count, const char* volume,
                   IsoImage** image, IsoWriteOpts** opts, char* err, int err_size) {
    int rc = build_image(entries, count, volume, image, err, err_size);
    if (rc < 0)
        return rc;
    rc = make_options(opts, err, err_size);
    if (rc < 0)
        iso_image_unref(*image);
    return rc;
}

int qc_iso_measure(const struct qc_iso_entry* entries, int count, const char* volume,
                   long long* blocks, char* err, int err_size) {
    IsoImage* image = NULL;
    IsoWriteOpts* opts = NULL;
    int rc = prepare(entries, count, volume, &image, &opts, err, err_size);
    if (rc < 0)
        return rc;
    iso_write_opts_set_will_cancel(opts, 1);
    struct burn_source* source = NULL;
    rc = iso_image_create_burn_source(image, opts, &source);
    if (rc < 0) {
        set_error(err, err_size, rc, "iso_image_create_burn_source");
    } else {
        const off_t bytes = source->get_size(source);
        if (blocks)
            *blocks = (long long)(bytes / 2048);
        source->cancel(source);
        source->free_data(source);
        free(source);
        rc = 0;
    }
    iso_write_opts_free(opts);
    iso_image_unref(image);
    return rc;
}

int qc_iso_write(const struct qc_iso_entry* entries, int count, const char* volume,
                 const char* path, char* err, int err_size) {
    IsoImage* image = NULL;
    IsoWriteOpts* opts = NULL;
    int rc = prepare(entries, count, volume, &image, &opts, err, err_size);
    if (rc < 0)
        return rc;
    struct burn_source* source = NULL;
    rc = iso_image_create_burn_source(image, opts, &source);
    if (rc < 0) {
        set_error(err, err_size, rc, "iso_image_create_burn_source");
    } else {
        FILE* file = fopen(path, "wb");
        if (!file) {
            set_error(err, err_size, 0, strerror(errno));
            rc = (int)ISO_FILE_CANT_WRITE;
            source->cancel(source);
        } else {
            /* Block by block: a read larger than what is left of the stream answers nothing. */
            unsigned char buffer[2048];
            for (;;) {
                const int n = source->read_xt(source, buffer, (int)sizeof buffer);
                if (n < 0) {
                    rc = (int)ISO_FILE_READ_ERROR;
                    set_error(err, err_size, rc, "image stream");
                    break;
                }
                if (n == 0)
                    break;
                if (fwrite(buffer, 1, (size_t)n, file) != (size_t)n) {
                    rc = (int)ISO_FILE_CANT_WRITE;
                    set_error(err, err_size, 0, strerror(errno));
                    source->cancel(source);
                    break;
                }
            }
            if (fclose(file) != 0 && rc == 0) {
                rc = (int)ISO_FILE_CANT_WRITE;
                set_error(err, err_size, 0, strerror(errno));
            }
        }
        source->free_data(source);
        free(source);
    }
    iso_write_opts_free(opts);
    iso_image_unref(image);
    return rc;
}
