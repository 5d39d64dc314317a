/* Loaded ahead of the C library into a test's child process (LD_PRELOAD), it stands for a file
   system whose checks of a path can fail for a passing reason (EIO from a network or FUSE home,
   ENOMEM): the chosen checks (access or stat, in any of their forms) of one path fail with the
   chosen error, and every other call goes through. Opens, reads and removals are left alone:
   whether a file is there is theirs to tell. The test arms it through quillmarsh_fail_checks
   (or quillmarsh_fail_check), looked up with dlsym. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The kinds of check, as the kinds argument combines them. */
enum
{
    accessChecks = 1, /* access, faccessat, euidaccess, eaccess */
    statChecks = 2    /* stat, lstat, fstatat, statx */
};

static char watched[PATH_MAX];
static atomic_int armed;
static atomic_int watchedKinds;
static atomic_int failAt;
static atomic_int failTimes;
static atomic_int seen;
static atomic_int failCode;

static int sameAsWatched (int dirfd, const char* path)
{
    if (path[0] == '/' || dirfd == AT_FDCWD)
        return strcmp (path, watched) == 0;

    /* Relative to an open folder, as a listing looks at its entries. */
    char link[64], folder[PATH_MAX];
    snprintf (link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t length = readlink (link, folder, sizeof folder - 1);
    if (length <= 0)
        return 0;
    folder[length] = '\0';
    const size_t folderLength = (size_t) length;
    return strncmp (watched, folder, folderLength) == 0 && watched[folderLength] == '/'
           && strcmp (watched + folderLength + 1, path) == 0;
}

/* Whether this check is one to fail; errno is set when it is. */
static int failsNow (int kind, int dirfd, const char* path)
{
    if (! atomic_load (&armed) || (atomic_load (&watchedKinds) & kind) == 0 || path == NULL || ! sameAsWatched (dirfd, path))
        return 0;
    const int number = atomic_fetch_add (&seen, 1) + 1, first = atomic_load (&failAt), times = atomic_load (&failTimes);
    if (number < first || (times > 0 && number >= first + times))
        return 0;
    errno = atomic_load (&failCode);
    return 1;
}

/* From now on, fails the checks of those kinds of the path from the nth (from 1) on with the
   error, `times` of them (0: every one); a null path disarms. */
void quillmarsh_fail_checks (const char* path, int kinds, int nth, int times, int error)
{
    atomic_store (&armed, 0);
    atomic_store (&seen, 0);
    if (path == NULL)
        return;
    snprintf (watched, sizeof watched, "%s", path);
    atomic_store (&watchedKinds, kinds);
    atomic_store (&failAt, nth);
    atomic_store (&failTimes, times);
    atomic_store (&failCode, error);
    atomic_store (&armed, 1);
}

/* Fails the nth check (from 1) of the path, of any kind, from now on with the error; a null
   path disarms. */
void quillmarsh_fail_check (const char* path, int nth, int error)
{
    quillmarsh_fail_checks (path, accessChecks | statChecks, nth, 1, error);
}

/* How many checks of the armed kinds of the path have been made since it was armed. */
int quillmarsh_checks_seen (void)
{
    return atomic_load (&seen);
}

#define NEXT(name) ((__typeof__ (&name)) dlsym (RTLD_NEXT, #name))

int access (const char* path, int mode)
{
    return failsNow (accessChecks, AT_FDCWD, path) ? -1 : NEXT (access) (path, mode);
}

int faccessat (int dirfd, const char* path, int mode, int flags)
{
    return failsNow (accessChecks, dirfd, path) ? -1 : NEXT (faccessat) (dirfd, path, mode, flags);
}

int euidaccess (const char* path, int mode)
{
    return failsNow (accessChecks, AT_FDCWD, path) ? -1 : NEXT (euidaccess) (path, mode);
}

int eaccess (const char* path, int mode)
{
    return failsNow (accessChecks, AT_FDCWD, path) ? -1 : NEXT (eaccess) (path, mode);
}

int stat (const char* path, struct stat* info)
{
    return failsNow (statChecks, AT_FDCWD, path) ? -1 : NEXT (stat) (path, info);
}

int stat64 (const char* path, struct stat64* info)
{
    return failsNow (statChecks, AT_FDCWD, path) ? -1 : NEXT (stat64) (path, info);
}

int lstat (const char* path, struct stat* info)
{
    return failsNow (statChecks, AT_FDCWD, path) ? -1 : NEXT (lstat) (path, info);
}

int lstat64 (const char* path, struct stat64* info)
{
    return failsNow (statChecks, AT_FDCWD, path) ? -1 : NEXT (lstat64) (path, info);
}

int fstatat (int dirfd, const char* path, struct stat* info, int flags)
{
    return failsNow (statChecks, dirfd, path) ? -1 : NEXT (fstatat) (dirfd, path, info, flags);
}

int fstatat64 (int dirfd, const char* path, struct stat64* info, int flags)
{
    return failsNow (statChecks, dirfd, path) ? -1 : NEXT (fstatat64) (dirfd, path, info, flags);
}

int statx (int dirfd, const char* path, int flags, unsigned int mask, struct statx* info)
{
    return failsNow (statChecks, dirfd, path) ? -1 : NEXT (statx) (dirfd, path, flags, mask, info);
}
