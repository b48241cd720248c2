/*
 * Turns a flat list of folders and files into a libisofs image and measures it, streams it to a
 * file or burns it, and also grows or reads discs and images that exist already. New images go
 * through prepare, whose image and options feed a burn source: a pull stream that the caller
 * sizes, copies or hands to libburn. Drive work first passes burn_ready, then grabs the drive,
 * waits for it to go idle and releases it at the end. The two libraries are initialised once per
 * process behind pthread_once, and their results live in two static ints. Failures are reported by
 * return value, mostly with a text in the caller's err buffer.
 */
#include "platform/media/disc/IsoGlue.h"

#include <errno.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>
#include <libisoburn/libisoburn.h>
#include <signal.h>
#include <unistd.h>

static pthread_once_t g_once = PTHREAD_ONCE_INIT;
/* Negative until init_library has run, so it may be read only after pthread_once on g_once. A
   failed start is final: later calls get the same error back. */
static int g_init = -1;

static void init_library(void) {
    g_init = iso_init();
    /* Names are taken as UTF-8 whatever locale the process runs in. */
    if (g_init >= 0)
        iso_set_local_charset("UTF-8", 0);
}

/* A negative code is a libisofs error and gets its message appended, as in "iso_init: ..."; with 0
   the text stands alone. snprintf cuts a long text to err_size and still terminates it. A null or
   empty buffer just drops the message. */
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
    /* A null and an empty volume name both fall back to the default. */
    int rc = iso_image_new(volume && *volume ? volume : "New_disc", &image);
    if (rc < 0) {
        set_error(err, err_size, rc, "iso_image_new");
        return rc;
    }
    /* A source that is a symbolic link is added as the file it points to. This has to be set
       before the nodes are added. */
    iso_tree_set_follow_symlinks(image, 1);
    /* One slot per entry, filled for folders only. At least one is allocated because calloc of
       zero items may return NULL, which would look like a lack of memory. */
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
            /* Entries are built in one pass, so a parent must have a smaller index than its child.
               The slot of a file stays NULL, so a file given as parent is refused too: with a
               folder at 0 and a file at 1, entry 2 may name 0 but not 1. Any negative parent means
               the root here. */
            if (e->parent >= i || !dirs[e->parent]) {
                rc = (int)ISO_WRONG_ARG_VALUE;
                set_error(err, err_size, rc, "entry order");
                break;
            }
            parent = dirs[e->parent];
        }
        if (e->is_folder) {
            /* The new folder is stored under its entry's index, where later children look it up. */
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
        /* libisofs answers success with positive values; they are flattened to 0 so that only
           errors remain after the loop. */
        rc = 0;
    }
    /* Only the lookup array is freed: the folders belong to the image. On failure the image goes
       as well, with the nodes added so far, and *out is left untouched. */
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
    /* The volume id in the d-characters of ISO 9660 (upper case, 32 at most); Joliet and the
     * volume set id keep the name as the user gave it. */
    iso_write_opts_set_relaxed_vol_atts(*opts, 0);
    return 0;
}

/* The image of the entries with its write options; both released by the caller. */
static int prepare(const struct qc_iso_entry* entries, int count, const char* volume,
                   IsoImage** image, IsoWriteOpts** opts, char* err, int err_size) {
    /* All or nothing: when this returns a negative value the image has already been released, so
       the caller can return at once. On success the caller owns both the image and the options. */
    int rc = build_image(entries, count, volume, image, err, err_size);
    if (rc < 0)
        return rc;
    rc = make_options(opts, err, err_size);
    if (rc < 0)
        iso_image_unref(*image);
    return rc;
}

/* Sets up the same stream as a real write, asks it for its size and throws it away, so the result
   covers directory records and padding as well as file contents. */
int qc_iso_measure(const struct qc_iso_entry* entries, int count, const char* volume,
                   long long* blocks, char* err, int err_size) {
    IsoImage* image = NULL;
    IsoWriteOpts* opts = NULL;
    int rc = prepare(entries, count, volume, &image, &opts, err, err_size);
    if (rc < 0)
        return rc;
    /* Announces that only the size is wanted, so libisofs starts no writer thread that the cancel
       below would interrupt. It must be set before the source is created. */
    iso_write_opts_set_will_cancel(opts, 1);
    struct burn_source* source = NULL;
    rc = iso_image_create_burn_source(image, opts, &source);
    if (rc < 0) {
        set_error(err, err_size, rc, "iso_image_create_burn_source");
    } else {
        /* The size comes in bytes; 1,048,576 bytes give 512 blocks. */
        const off_t bytes = source->get_size(source);
        if (blocks)
            *blocks = (long long)(bytes / 2048);
        /* The stream is ended first, then its private data is freed, then the struct itself. The
           image and options are released only after that. */
        source->cancel(source);
        source->free_data(source);
        free(source);
        /* Creating the source succeeds with a positive value, while callers expect 0. */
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
        /* The target is opened, and so emptied, only once the image stream exists. A bad entry
           list or an unreadable source found while building leaves an old file at this path as it
           was. */
        FILE* file = fopen(path, "wb");
        if (!file) {
            set_error(err, err_size, 0, strerror(errno));
            rc = (int)ISO_FILE_CANT_WRITE;
            /* The stream is live by now, so it is cancelled before its data is freed below. */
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
                /* Zero marks the regular end of the stream. */
                if (n == 0)
                    break;
                /* A short write, on a full disk for instance, stops the copy. The stream has not
                   been read to its end, so its producer is told to stop. */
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

/* ---- drives and writing (libburn) ---------------------------------------------------------- */

static pthread_once_t g_burn_once = PTHREAD_ONCE_INIT;
/* Positive once libisoburn is up. Zero, also the starting value, means that it is not usable. */
static int g_burn_init = 0;

static void init_burn(void) {
    /* libburn would install its own signal handlers only through burn_set_signal_handling, which is
     * never called here: the program's crash handler stays. The handlers in place before are
     * restored all the same, should initialisation touch them. */
    struct sigaction saved[NSIG];
    /* Signal numbers start at 1, so slot 0 stays unused. */
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, NULL, &saved[s]);
    char message[1024] = {0};
    g_burn_init = isoburn_initialize(message, 0); /* libisofs and libburn as well */
    /* SIGKILL and SIGSTOP are left out because the system lets no program change how they are
       handled. */
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &saved[s], NULL);
    if (g_burn_init) {
        /* Keeps the libraries from queueing or printing messages of their own; callers learn of
           failures through return values and err. */
        burn_msgs_set_severities("NEVER", "NEVER", "quillcut : ");
    }
}

/* Answers 1 or 0, unlike the negative errors used elsewhere. Every path that touches a drive calls
   it before any other libburn or libisoburn function. */
static int burn_ready(char* err, int err_size) {
    pthread_once(&g_burn_once, init_burn);
    if (!g_burn_init) {
        set_error(err, err_size, 0, "burn_initialize failed");
        return 0;
    }
    /* isoburn_initialize starts libisofs but does not set the UTF-8 charset; init_library does. */
    pthread_once(&g_once, init_library);
    return 1;
}

static void copy_text(char* to, size_t size, const char* from) {
    snprintf(to, size, "%s", from ? from : "");
    /* The identification strings come padded with blanks. */
    size_t n = strlen(to);
    /* Only trailing blanks go: "DVD RW  " becomes "DVD RW", and a string of blanks becomes empty. */
    while (n > 0 && to[n - 1] == ' ')
        to[--n] = 0;
}

int qc_burn_scan(struct qc_burn_drive** drives, int* count, char* err, int err_size) {
    *drives = NULL;
    *count = 0;
    if (!burn_ready(err, err_size))
        return -1;
    struct burn_drive_info* info = NULL;
    unsigned int n = 0;
    /* The scan runs in libburn's own thread: asked again until it is done. */
    int scanned = 0;
    while ((scanned = burn_drive_scan(&info, &n)) == 0)
        usleep(100000);
    /* 1 means the scan is complete; a negative value also ends the loop above and is a failure. */
    if (scanned != 1) {
        set_error(err, err_size, 0, "burn_drive_scan failed");
        return -1;
    }
    /* Zeroed, and never of size zero, so finding no drives still gives the caller a pointer to
       free and a count of 0. */
    struct qc_burn_drive* out = calloc(n > 0 ? n : 1, sizeof *out);
    if (!out) {
        burn_drive_info_free(info);
        return -1;
    }
    int kept = 0;
    for (unsigned int i = 0; i < n; ++i) {
        char adr[BURN_DRIVE_ADR_LEN] = {0};
        /* A drive without a usable address is left out. kept moves only for accepted drives, so
           the result has no gaps: if the second of three is skipped, the third lands in slot 1. */
        if (burn_drive_get_adr(&info[i], adr) <= 0)
            continue;
        copy_text(out[kept].path, sizeof out[kept].path, adr);
        copy_text(out[kept].vendor, sizeof out[kept].vendor, info[i].vendor);
        copy_text(out[kept].product, sizeof out[kept].product, info[i].product);
        copy_text(out[kept].revision, sizeof out[kept].revision, info[i].revision);
        ++kept;
    }
    /* The strings have been copied by now, so libburn's own list can go. */
    burn_drive_info_free(info);
    *drives = out;
    *count = kept;
    return 0;
}

/* Translates libburn's status into the numbers of qc_burn_disc.state. Whatever is not listed, such
   as unsuitable media, becomes -1. */
static int map_state(enum burn_disc_status s) {
    switch (s) {
    case BURN_DISC_BLANK:
        return 0;
    case BURN_DISC_APPENDABLE:
        return 1;
    case BURN_DISC_FULL:
        return 2;
    /* qc_burn_inspect deals with an empty drive before it gets here, so its discs without media
       keep state -1 rather than this 0. */
    case BURN_DISC_EMPTY:
        return 0;
    default:
        return -1;
    }
}

/* Opens the drive, loading the tray if needed. Answers 1 with *info set, which the caller must
   hand back with burn_drive_release and then burn_drive_info_free; on 0 there is nothing to
   release. */
static int grab(const char* adr, struct burn_drive_info** info, char* err, int err_size) {
    if (!burn_ready(err, err_size))
        return 0;
    char persistent[BURN_DRIVE_ADR_LEN] = {0};
    /* libburn takes the address as a writable buffer, so it gets a copy. */
    snprintf(persistent, sizeof persistent, "%s", adr);
    if (burn_drive_scan_and_grab(info, persistent, 1) != 1) {
        set_error(err, err_size, 0, "the drive cannot be opened");
        return 0;
    }
    /* Waits for the drive to settle, 100 times 50 ms or about five seconds at most, then goes on
       whatever the status. */
    for (int i = 0; i < 100 && burn_drive_get_status((*info)[0].drive, NULL) != BURN_DRIVE_IDLE; ++i)
        usleep(50000);
    return 1;
}

int qc_burn_inspect(const char* adr, struct qc_burn_disc* disc, char* err, int err_size) {
    /* Fields that are not found out below keep these values: zero for counts and addresses, -1 for
       state and capacity. */
    memset(disc, 0, sizeof *disc);
    disc->state = -1;
    disc->capacity_blocks = -1;
    struct burn_drive_info* info = NULL;
    if (!grab(adr, &info, err, err_size))
        return -1;
    struct burn_drive* d = info[0].drive;
    /* No time limit here: the disc status is meaningful only once the drive is idle. */
    while (burn_drive_get_status(d, NULL) != BURN_DRIVE_IDLE)
        usleep(100000);
    enum burn_disc_status status = burn_disc_get_status(d);
    if (status == BURN_DISC_EMPTY) {
        disc->media = 0;
    } else {
        int profile = 0;
        char name[80] = {0};
        /* A disc is present but its profile cannot be told: 255 keeps that apart from 0, no disc. */
        if (burn_disc_get_profile(d, &profile, name) == 1)
            disc->media = profile;
        else
            disc->media = 255;
        disc->state = map_state(status);
        /* Free space in bytes, turned into blocks: 4,700,372,992 bytes are 2,295,104 blocks. Zero
           counts as unknown and gives -1. */
        const off_t space = burn_disc_available_space(d, NULL);
        disc->capacity_blocks = space > 0 ? (long long)(space / 2048) : -1;
        int start = 0, next = 0;
        /* Only an appendable disc has a next writable address of interest; for the others
           used_blocks stays 0. */
        if (status == BURN_DISC_APPENDABLE && burn_disc_track_lba_nwa(d, NULL, 0, &start, &next) == 1)
            disc->used_blocks = next;
        /* This builds a description of the disc's contents that the caller owns, hence the free
           after counting. It can be NULL, and then sessions stays 0. */
        struct burn_disc* content = burn_drive_get_disc(d);
        if (content) {
            int sessions = 0;
            burn_disc_get_sessions(content, &sessions);
            disc->sessions = sessions;
            burn_disc_free(content);
        }
        struct burn_speed_descriptor* list = NULL;
        if (burn_drive_get_speedlist(d, &list) == 1) {
            /* Stops at 64, the size of the speeds array. A listed 5540 kB/s is stored as
               5,540,000; qc_iso_burn divides by 1000 again on the way back. */
            for (struct burn_speed_descriptor* s = list; s && disc->speed_count < 64; s = s->next)
                if (s->source == 2 && s->write_speed > 0)
                    disc->speeds[disc->speed_count++] = s->write_speed * 1000; /* kB/s -> B/s */
            burn_drive_free_speedlist(&list);
        }
    }
    /* The 0 keeps the disc in the drive instead of ejecting it. */
    burn_drive_release(d, 0);
    burn_drive_info_free(info);
    return 0;
}

/* Polls the drive until the background operation ends, passes progress on and answers 1 if the
   callback asked to cancel. The result says nothing of success: callers ask burn_drive_wrote_well
   afterwards. */
static int wait_idle(struct burn_drive* d, qc_burn_progress progress, void* user, int erasing) {
    struct burn_progress p;
    enum burn_drive_status s;
    int cancelled = 0;
    /* The worker thread is still starting up; progress is looked at only after that. */
    while (burn_drive_get_status(d, NULL) == BURN_DRIVE_SPAWNING)
        usleep(50000);
    while ((s = burn_drive_get_status(d, &p)) != BURN_DRIVE_IDLE) {
        /* 11 is the default and also covers statuses not named below. Writing that has not passed
           sector 0 counts as 10, so a drive in BURN_DRIVE_WRITING reports 10 at sector 0 and 11 at
           sector 1500. */
        int state = 11;
        if (s == BURN_DRIVE_WRITING_LEADIN || s == BURN_DRIVE_WRITING_PREGAP)
            state = 9;
        else if (s == BURN_DRIVE_WRITING_LEADOUT || s == BURN_DRIVE_CLOSING_TRACK ||
                 s == BURN_DRIVE_CLOSING_SESSION)
            state = 12;
        else if (s == BURN_DRIVE_WRITING && p.sector <= 0)
            state = 10;
        /* After the first request to cancel the callback is not called again, but the loop runs
           on: the drive needs time to stop and must be idle before it is released. */
        if (!erasing && progress && !cancelled && progress(user, state, p.sector > 0 ? p.sector : 0)) {
            cancelled = 1;
            burn_drive_cancel(d);
        }
        usleep(100000);
    }
    return cancelled;
}

int qc_burn_erase(const char* adr, int full, char* err, int err_size) {
    struct burn_drive_info* info = NULL;
    if (!grab(adr, &info, err, err_size))
        return -1;
    struct burn_drive* d = info[0].drive;
    int profile = 0;
    char name[80] = {0};
    /* The profile decides between formatting and blanking. It stays 0 if it cannot be read, and
       then only the erasable test below counts. */
    burn_disc_get_profile(d, &profile, name);
    int rc = 0;
    if (profile == 0x1a || profile == 0x43 || profile == 0x13 || profile == 0x12) {
        /* DVD+RW, BD-RE, DVD-RW restricted, DVD-RAM: formatted, not blanked */
        burn_disc_format(d, (off_t)0, full ? 1 : 0);
    } else if (burn_disc_erasable(d)) {
        /* libburn's argument asks for a fast blanking, the reverse of full. */
        burn_disc_erase(d, full ? 0 : 1);
    } else {
        set_error(err, err_size, 0, "the disc cannot be erased");
        rc = -1;
    }
    if (rc == 0) {
        /* Formatting and blanking run in a libburn thread, so their outcome is known only when the
           drive is idle again. No callback is passed, so an erase cannot be cancelled. */
        wait_idle(d, NULL, NULL, 1);
        if (burn_drive_wrote_well(d) != 1) {
            set_error(err, err_size, 0, "erasing failed");
            rc = -1;
        }
    }
    burn_drive_release(d, 0);
    burn_drive_info_free(info);
    return rc;
}

int qc_iso_burn(const struct qc_iso_entry* entries, int count, const char* volume,
                const char* adr, int speed, int close, qc_burn_progress progress, void* user,
                char* err, int err_size) {
    if (!burn_ready(err, err_size))
        return -1;
    IsoImage* image = NULL;
    IsoWriteOpts* opts = NULL;
    /* The image and its stream are made before the drive is grabbed, so a bad entry list fails
       without touching the disc. */
    int rc = prepare(entries, count, volume, &image, &opts, err, err_size);
    if (rc < 0)
        return rc;
    struct burn_source* source = NULL;
    rc = iso_image_create_burn_source(image, opts, &source);
    /* The source has copied what it needs from the options, so they can go on success and failure
       alike. */
    iso_write_opts_free(opts);
    if (rc < 0) {
        set_error(err, err_size, rc, "iso_image_create_burn_source");
        iso_image_unref(image);
        return rc;
    }
    struct burn_drive_info* info = NULL;
    if (!grab(adr, &info, err, err_size)) {
        burn_source_free(source);
        iso_image_unref(image);
        return -1;
    }
    struct burn_drive* d = info[0].drive;
    struct burn_disc* disc = burn_disc_create();
    struct burn_session* session = burn_session_create();
    /* libburn's layout is nested: a disc holds sessions and a session holds tracks. One of each is
       enough here, with the image stream as the track's data. */
    burn_disc_add_session(disc, session, BURN_POS_END);
    struct burn_track* track = burn_track_create();
    burn_track_define_data(track, 0, 0, 0, BURN_MODE1);
    /* A buffer of 1024 chunks of 2048 bytes, 2 MiB, evens out slow reads of the source files.
       Without it the track reads the image stream directly. */
    struct burn_source* fifo = burn_fifo_source_new(source, 2048, 1024, 0);
    burn_track_set_source(track, fifo ? fifo : source);
    burn_session_add_track(session, track, BURN_POS_END);
    struct burn_write_opts* o = burn_write_opts_new(d);
    burn_write_opts_set_perform_opc(o, 0);
    /* With close unset the disc stays open for a later session. */
    burn_write_opts_set_multi(o, close ? 0 : 1);
    /* Lets the drive pause and resume when data arrives too slowly, instead of spoiling the disc. */
    burn_write_opts_set_underrun_proof(o, 1);
    char reasons[BURN_REASONS_LEN] = {0};
    rc = 0;
    /* Picks a write type that suits the disc and the options. When none fits, reasons holds the
       explanation that ends up in err. */
    if (burn_write_opts_auto_write_type(o, disc, reasons, 0) == BURN_WRITE_NONE) {
        /* An image file takes no multisession mark: try again closed. */
        burn_write_opts_set_multi(o, 0);
        if (burn_write_opts_auto_write_type(o, disc, reasons, 0) == BURN_WRITE_NONE) {
            set_error(err, err_size, 0, reasons);
            rc = -1;
        }
    }
    if (rc == 0) {
        /* From bytes per second to libburn's kB/s: 5,540,000 becomes 5540. Zero leaves the drive
           at its highest speed. */
        burn_drive_set_speed(d, 0, speed > 0 ? speed / 1000 : 0);
        burn_disc_write(o, disc);
        const int cancelled = wait_idle(d, progress, user, 0);
        /* A cancelled write is not a good one either, so cancelled is looked at first when the
           message and the result are chosen: 1 for cancelled, -1 for failed. */
        if (burn_drive_wrote_well(d) != 1 || cancelled) {
            set_error(err, err_size, 0, cancelled ? "cancelled" : "the write failed");
            rc = cancelled ? 1 : -1;
        } else if (progress) {
            /* The closing report is sent only after a successful write; its answer is ignored, as
               nothing is left to cancel. */
            progress(user, 13, 0);
        }
    }
    /* libburn counts references, so each call drops the one held here while the objects still
       point at one another. The image goes last because the stream reads from it. */
    burn_write_opts_free(o);
    burn_track_free(track);
    burn_session_free(session);
    burn_disc_free(disc);
    if (fifo)
        burn_source_free(fifo);
    burn_source_free(source);
    burn_drive_release(d, 0);
    burn_drive_info_free(info);
    iso_image_unref(image);
    return rc;
}

/* ---- reading the last session of an image ---------------------------------------------------- */

static int walk_dir(IsoDir* dir, int parent, qc_iso_visit visit, void* user, int depth) {
    /* Bounds the recursion on very deep trees. The root is depth 0; what lies below the limit is
       left out without an error. */
    if (depth > 64)
        return 0;
    IsoDirIter* it = NULL;
    if (iso_dir_get_children(dir, &it) < 0)
        return -1;
    IsoNode* node = NULL;
    int rc = 0;
    while (rc == 0 && iso_dir_iter_next(it, &node) == 1) {
        const enum IsoNodeType type = iso_node_get_type(node);
        const char* name = iso_node_get_name(node);
        long long size = 0;
        /* Only files and folders are reported. Links and special files are skipped, and folders
           have size 0. */
        if (type == LIBISO_FILE)
            size = (long long)iso_file_get_size((IsoFile*)node);
        else if (type != LIBISO_DIR)
            continue;
        /* A folder is reported before its contents, since its index is the parent for them: if
           visit answers 5 for a folder, its children arrive with parent 5. */
        const int index = visit(user, parent, name, type == LIBISO_DIR, size,
                                (long long)iso_node_get_mtime(node));
        /* The -1 ends this loop and travels up through each level, so one refusal stops the whole
           walk. */
        if (index < 0) {
            rc = -1;
            break;
        }
        if (type == LIBISO_DIR)
            rc = walk_dir((IsoDir*)node, index, visit, user, depth + 1);
    }
    iso_dir_iter_free(it);
    return rc;
}

int qc_iso_read_tree(const char* path, qc_iso_visit visit, void* user, char* err, int err_size) {
    pthread_once(&g_once, init_library);
    if (g_init < 0) {
        set_error(err, err_size, g_init, "iso_init");
        return g_init;
    }
    IsoDataSource* source = NULL;
    int rc = iso_data_source_new_from_file(path, &source);
    if (rc < 0) {
        set_error(err, err_size, rc, path);
        return rc;
    }
    IsoImage* image = NULL;
    rc = iso_image_new("import", &image);
    if (rc < 0) {
        iso_data_source_unref(source);
        set_error(err, err_size, rc, "iso_image_new");
        return rc;
    }
    IsoReadOpts* opts = NULL;
    rc = iso_read_opts_new(&opts, 0);
    if (rc >= 0) {
        /* Names are read as UTF-8 unless the image itself records another charset, which the next
           call allows to take over. */
        iso_read_opts_set_input_charset(opts, "UTF-8");
        iso_read_opts_auto_input_charset(opts, 1);
        rc = iso_image_import(image, source, opts, NULL);
        iso_read_opts_free(opts);
    }
    if (rc < 0) {
        set_error(err, err_size, rc, path);
    } else {
        /* The root is not visited itself; its children get parent 0. A visit that stops the walk
           ends in the same error as an unreadable folder. */
        rc = walk_dir(iso_image_get_root(image), 0, visit, user, 0);
        if (rc < 0)
            set_error(err, err_size, 0, "the tree could not be read");
    }
    /* The image may still refer to the data source, so it is released first. */
    iso_image_unref(image);
    iso_data_source_unref(source);
    return rc;
}

/* ---- growing a multisession disc or image file (libisoburn) ---------------------------------- */

/* The folder of an entry in the image being grown: the entry's own folder made earlier, or an
 * existing folder of the old session by its path. */
static IsoDir* grow_parent(IsoImage* image, IsoDir** dirs, const struct qc_iso_entry* e, int i) {
    /* The order rule of build_image: a parent that comes later, or that is a file, gives NULL, and
       the caller reports it. */
    if (e->parent >= 0)
        return e->parent < i ? dirs[e->parent] : NULL;
    if (e->parent == -2 && e->parent_path) {
        IsoNode* node = NULL;
        /* The type is checked before the cast, because the path may lead to a file of the old
           session. */
        if (iso_tree_path_to_node(image, e->parent_path, &node) == 1 && node &&
            iso_node_get_type(node) == LIBISO_DIR)
            return (IsoDir*)node;
        return NULL;
    }
    /* Reached for -1, and also for -2 without a path. */
    return iso_image_get_root(image);
}

int qc_iso_grow(const struct qc_iso_entry* entries, int count, const char* volume,
                const char* adr, int close, qc_burn_progress progress, void* user, char* err,
                int err_size) {
    if (!burn_ready(err, err_size))
        return -1;
    struct burn_drive_info* info = NULL;
    char persistent[BURN_DRIVE_ADR_LEN] = {0};
    snprintf(persistent, sizeof persistent, "%s", adr);
    /* Uses libisoburn's own grab because it also handles sessions emulated on overwritable media.
       A drive opened this way is released with isoburn_drive_release, not the libburn call. */
    if (isoburn_drive_scan_and_grab(&info, persistent, 1) != 1) {
        set_error(err, err_size, 0, "the drive cannot be opened");
        return -1;
    }
    struct burn_drive* d = info[0].drive;
    struct isoburn_read_opts* ropts = NULL;
    struct isoburn_imgen_opts* wopts = NULL;
    IsoImage* image = NULL;
    IsoDir** dirs = calloc((size_t)(count > 0 ? count : 1), sizeof(IsoDir*));
    /* From here on each step runs only while rc is 0, and all paths meet in the cleanup at the
       end, which tests each pointer. */
    int rc = dirs ? 0 : -1;
    /* The defaults pretend a blank disc: the old tree is read with Rock Ridge and Joliet. */
    if (rc == 0 && isoburn_ropt_new(&ropts, 0) > 0)
        isoburn_ropt_set_extensions(ropts, isoburn_ropt_noiso1999 | isoburn_ropt_noaaip |
                                               isoburn_ropt_noacl | isoburn_ropt_noea);
    /* The old tree becomes the image that is grown, so failing to read it ends the call before
       anything is written. */
    if (rc == 0 && (!ropts || isoburn_read_image(d, ropts, &image) <= 0 || !image)) {
        set_error(err, err_size, 0, "the last session cannot be read");
        rc = -1;
    }
    for (int i = 0; rc == 0 && i < count; ++i) {
        const struct qc_iso_entry* e = &entries[i];
        IsoDir* parent = grow_parent(image, dirs, e, i);
        if (!parent) {
            set_error(err, err_size, 0, "entry order");
            rc = -1;
            break;
        }
        int r;
        if (e->is_folder) {
            r = iso_tree_add_new_dir(parent, e->name, &dirs[i]);
        } else {
            IsoNode* node = NULL;
            iso_tree_set_follow_symlinks(image, 1);
            r = iso_tree_add_new_node(image, parent, e->name, e->source, &node);
        }
        if (r < 0) {
            set_error(err, err_size, r, e->source ? e->source : e->name);
            /* A non-zero rc also ends the loop through its condition. */
            rc = r;
        }
    }
    free(dirs);
    struct burn_disc* disc = NULL;
    if (rc == 0) {
        /* Without a new name the volume id of the old session is kept. */
        if (volume && *volume)
            iso_image_set_volume_id(image, volume);
        isoburn_igopt_new(&wopts, 0);
        isoburn_igopt_set_extensions(wopts, isoburn_igopt_rockridge | isoburn_igopt_joliet);
        isoburn_igopt_set_level(wopts, 3);
        /* Turns the grown image into a disc layout for one added session. It needs the image
           complete, so it follows the entry loop. */
        if (isoburn_prepare_disc(d, &disc, wopts) <= 0 || !disc) {
            set_error(err, err_size, 0, "the session cannot be prepared");
            rc = -1;
        }
    }
    if (rc == 0) {
        struct burn_write_opts* o = burn_write_opts_new(d);
        burn_write_opts_set_perform_opc(o, 0);
        burn_write_opts_set_multi(o, close ? 0 : 1);
        burn_write_opts_set_underrun_proof(o, 1);
        char reasons[BURN_REASONS_LEN] = {0};
        if (burn_write_opts_auto_write_type(o, disc, reasons, 0) == BURN_WRITE_NONE) {
            /* Overwritable media and image files keep their sessions in libisoburn's emulation,
             * without the multisession mark. */
            burn_write_opts_set_multi(o, 0);
            if (burn_write_opts_auto_write_type(o, disc, reasons, 0) == BURN_WRITE_NONE) {
                set_error(err, err_size, 0, reasons);
                rc = -1;
            }
        }
        if (rc == 0) {
            isoburn_disc_write(o, disc);
            const int cancelled = wait_idle(d, progress, user, 0);
            /* The session is activated only after a complete write. On media with emulated
               sessions this updates the start of the medium, so that readers find the new tree. */
            if (burn_drive_wrote_well(d) != 1 || cancelled) {
                set_error(err, err_size, 0, cancelled ? "cancelled" : "the write failed");
                rc = cancelled ? 1 : -1;
            } else if (isoburn_activate_session(d) <= 0) {
                set_error(err, err_size, 0, "the session cannot be activated");
                rc = -1;
            } else if (progress) {
                progress(user, 13, 0);
            }
        }
        burn_write_opts_free(o);
        /* Waits until libisofs has ended its writing threads, before the image and the drive are
           released. */
        isoburn_sync_after_write(d, NULL, 0);
    }
    if (disc)
        burn_disc_free(disc);
    if (wopts)
        isoburn_igopt_destroy(&wopts, 0);
    if (ropts)
        isoburn_ropt_destroy(&ropts, 0);
    if (image)
        iso_image_unref(image);
    isoburn_drive_release(d, 0);
    burn_drive_info_free(info);
    return rc;
}

int qc_iso_read_drive_tree(const char* adr, qc_iso_visit visit, void* user, char* err,
                           int err_size) {
    if (!burn_ready(err, err_size))
        return -1;
    struct burn_drive_info* info = NULL;
    char persistent[BURN_DRIVE_ADR_LEN] = {0};
    snprintf(persistent, sizeof persistent, "%s", adr);
    if (isoburn_drive_scan_and_grab(&info, persistent, 1) != 1) {
        set_error(err, err_size, 0, "the drive cannot be opened");
        return -1;
    }
    struct burn_drive* d = info[0].drive;
    struct isoburn_read_opts* ropts = NULL;
    IsoImage* image = NULL;
    /* Stays -1 unless the tree is walked, which covers read options that could not be made. */
    int rc = -1;
    if (isoburn_ropt_new(&ropts, 0) > 0) {
        isoburn_ropt_set_extensions(ropts, isoburn_ropt_noiso1999 | isoburn_ropt_noaaip |
                                               isoburn_ropt_noacl | isoburn_ropt_noea);
        if (isoburn_read_image(d, ropts, &image) > 0 && image)
            rc = walk_dir(iso_image_get_root(image), 0, visit, user, 0);
        else
            set_error(err, err_size, 0, "the last session cannot be read");
        isoburn_ropt_destroy(&ropts, 0);
    }
    if (image)
        iso_image_unref(image);
    /* Pairs with the libisoburn grab above; the 0 leaves the disc in the drive. */
    isoburn_drive_release(d, 0);
    burn_drive_info_free(info);
    return rc;
}
