// base_file.h - the one file module: capped reads of regular files, atomic
// replacement, writes that never replace, and renames that never replace.
//
// The rule every write of the suite follows (README.md says why):
//   - The bytes go to a temporary file in the target's own folder, named
//     "." + at most BASE_TEMP_NAME_KEEP bytes of the target's name + ".~" +
//     six random letters, created with O_EXCL | O_CLOEXEC | O_NOFOLLOW. It
//     is written, fsync'd, closed and renamed into place, then the folder is
//     fsync'd. Any failure removes the temporary file and leaves the target
//     as it was.
//   - A symbolic link at the target's name is never followed: the write is
//     refused (BASE_WRITE_LINK) and the link and what it names stay as
//     they were.
//   - An existing target that is not a regular file, or is read-only (its
//     owner has no write bit, or this process may not write it) is refused.
//   - A writer holds an flock on its temporary file until it is moved;
//     temporary files of this pattern whose writer is gone (regular files
//     of this user that no one holds locked; on a file system without
//     locks, unchanged for a day) are removed when the next temporary file
//     is made in their folder.
//   - Permission bits: BASE_MODE_KEEP gives an existing target's bits less
//     the set-user-id and set-group-id bits, and a new file 0666 less the
//     process's file-creation mask (applied by open itself; the mask is
//     never read or changed); BASE_MODE_KEEP_PROGRAM the same with 0777. Any other mode is given to the file
//     exactly (private files of stores).
//
// Reads accept regular files only: a folder, FIFO, device or socket is
// refused before anything is read, so a read never blocks on a pipe.
//
// Nothing here throws, prints or changes process state (beyond the locked
// descriptors kept for temporary files handed out by name, until they move
// or are removed); errno tells the cause of a failure where a caller
// reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// ---------------------------------------------------------------- reading

enum base_read_result : int {
  BASE_READ_OK = 0,
  BASE_READ_NONE = 1,        // the file holds nothing at or behind the offset
  BASE_READ_TOO_BIG = 2,     // more than the cap lies behind the offset
  BASE_READ_NOMEM = 3,       // the buffer could not be had
  BASE_READ_UNREADABLE = 4,  // cannot be opened (errno kept: ENOENT when missing) or read
  BASE_READ_NOT_FILE = 5,    // a folder, FIFO, device or socket: refused unread
};

// A malloc-owned buffer; one zero byte is kept behind the data, so text and
// parsers that look one byte ahead stay inside it. Free with base_free_bytes.
struct base_bytes {
  uint8_t* data;
  size_t size;
};

// Reads bytes [offset, end of file) of the regular file at path into *out,
// refusing more than cap bytes. On any result but BASE_READ_OK, *out is
// empty (null data).
int base_read_file(const char* path, uint64_t offset, size_t cap, base_bytes* out);
void base_free_bytes(base_bytes* b);

// The same rule with the caller's buffer: alloc(ctx, n) is called once with
// the byte count n (0 < n <= cap) and returns room for n bytes, or null
// (BASE_READ_NOMEM). *len receives n on BASE_READ_OK, else 0.
typedef uint8_t* (*base_alloc_fn)(void* ctx, size_t n);
int base_read_file_to(const char* path, uint64_t offset, size_t cap, base_alloc_fn alloc, void* ctx,
                      size_t* len);

// Reads at most n bytes at offset of the regular file at path into dst;
// *got receives the count (fewer at the end of the file). BASE_READ_OK
// also when nothing lies at the offset (*got 0); BASE_READ_UNREADABLE or
// BASE_READ_NOT_FILE as above.
int base_read_head(const char* path, uint64_t offset, void* dst, size_t n, size_t* got);

// Opens the regular file at path for reading, by the same rule: the open
// never waits on a FIFO, and anything but a regular file is refused
// (BASE_READ_NOT_FILE) before a byte is read. BASE_READ_OK with *fd a
// close-on-exec descriptor in blocking mode, else BASE_READ_UNREADABLE
// (errno kept) or BASE_READ_NOT_FILE, and *fd -1.
int base_open_read(const char* path, int* fd);

// ---------------------------------------------------------------- writing

enum base_write_result : int {
  BASE_WRITE_OK = 0,
  BASE_WRITE_EXISTS = 1,         // write-new: the target exists (also a link)
  BASE_WRITE_READ_ONLY = 2,      // replace: the target is read-only
  BASE_WRITE_NOT_FILE = 3,       // the target is a folder or other non-file
  BASE_WRITE_CANNOT_CREATE = 4,  // no temporary file in the target's folder
  BASE_WRITE_FAILED = 5,         // writing, syncing or renaming failed
  BASE_WRITE_LINK = 6,           // replace: the name is a symbolic link
  BASE_WRITE_LOCK = 7,           // pair: a target's folder cannot be locked (errno kept)
  BASE_WRITE_SPLIT = 8,          // pair: the old first file could not be put back (errno why);
                                 // it is kept, and the next write in its folder puts it back
};

// Keep an existing target's permission bits (less set-id); new file 0666
// less the creation mask (a picture, a text) ...
inline constexpr int BASE_MODE_KEEP = -1;
// ... or 0777 less the creation mask (a program).
inline constexpr int BASE_MODE_KEEP_PROGRAM = -2;

// How many bytes of the target's name the temporary name keeps.
inline constexpr size_t BASE_TEMP_NAME_KEEP = 32;

// Writes to the temporary file's descriptor; false on a failure (errno set).
typedef bool (*base_fill_fn)(void* ctx, int fd);
// Writes all n bytes to fd, retrying after signals and short writes; false
// with errno on a failure. For fill functions.
bool base_write_all(int fd, const void* data, size_t n);

// Replaces (or creates) path with len bytes, by the rule above.
int base_replace_file(const char* path, const void* data, size_t len, int mode);
// The same with the content written by fill, for contents streamed from
// elsewhere.
int base_replace_file_with(const char* path, int mode, base_fill_fn fill, void* ctx);

// For writers that fill a file by its name (image codecs, the stamping
// engine): makes an empty temporary file of the rule for target, in
// target's own folder, 0666 less the creation mask; its path
// goes to tmp. BASE_WRITE_OK or BASE_WRITE_CANNOT_CREATE (errno set).
// Finish with base_replace_with_temp, or remove it.
int base_make_temp_file(const char* target, char* tmp, size_t tmp_size);
// Moves a filled temporary file of base_make_temp_file over target by the
// replace rule (a link, a non-file or a read-only target refused,
// mode as base_replace_file gives it): synced, renamed into place, folder
// synced. On any failure the temporary file is removed and target stays
// as it was.
int base_replace_with_temp(const char* tmp, const char* target, int mode);

// Moves two filled temporary files of base_make_temp_file over their
// targets as one pair (a picture and the program that restores it). Under
// an exclusive lock on the targets' folders (base_lock_fd on each folder,
// taken in one order; a lock that cannot be had is BASE_WRITE_LOCK, errno
// kept, with nothing moved), both targets are checked by the replace rule before
// anything moves, then both are renamed into place; two writers of one
// pair of names therefore never leave one's first file beside the other's
// second: the last to take the lock wins both.
//   Before the first rename a record of the pair (".<name>.~pair~XXXXXX")
// is written beside the first target, and the old first file gets a kept
// name (".<name>.~old~XXXXXX": a hard link, or the file itself moved aside
// where the file system makes no link). Neither is ever swept as a
// leftover. When the second rename fails the old first file is put back
// (or, when there was none, the new one removed). A kill anywhere in
// between leaves the record: the next pair write in either folder, the
// next temporary file made in the first target's folder while its lock is
// free, and base_settle_pairs put the old first file back before anything
// else, so the pair matches again and the old first file is never lost.
//   On any failure both temporary files are gone and both targets are as
// they were, except BASE_WRITE_SPLIT: the put-back itself failed (errno
// why); the old first file then lies under its kept name and the record
// stays for the next write. *failed (may be null) receives 1 or 2 for the
// target the result is about, 0 on BASE_WRITE_OK. A new target takes the
// creation mask by its mode (BASE_MODE_KEEP: 0666, BASE_MODE_KEEP_PROGRAM:
// 0777, less the mask); a replaced one keeps its bits.
int base_replace_pair(const char* tmp1, const char* target1, int mode1, const char* tmp2, const char* target2,
                      int mode2, int* failed);

// Settles, under the lock of the folder of path (path names a file in it),
// every pair a kill left in progress there (see base_replace_pair): for the
// removal program, whose record does not fit the picture beside it until
// the old picture is back. BASE_WRITE_OK, BASE_WRITE_LOCK (the lock cannot
// be had, errno why), BASE_WRITE_FAILED (no such folder) or
// BASE_WRITE_SPLIT (a put-back failed);
// *left (may be null) receives the number of records left.
int base_settle_pairs(const char* path, int* left);

// ---------------------------------------------------------------- locks

enum base_lock_result : int {
  BASE_LOCK_OK = 0,
  BASE_LOCK_CANNOT_OPEN = 1,  // the folder or lock file cannot be opened (errno why)
  BASE_LOCK_FAILED = 2,       // flock failed (ENOLCK, ...): a failure, never a write without it
  BASE_LOCK_BUSY = 3,         // LOCK_NB only: another holds it
};

// The one flock loop: `how` (LOCK_EX, LOCK_SH, optionally | LOCK_NB) on fd,
// retried after signals; any other failure is BASE_LOCK_FAILED with errno.
int base_lock_fd(int fd, int how);
// An exclusive lock on a folder (its symbolic link followed only when
// follow_link). BASE_LOCK_OK with *fd the locked close-on-exec descriptor
// (closing it releases the lock), else *fd -1 and errno set.
int base_lock_folder(const char* folder, bool follow_link, int* fd);
// The same on a lock file, made with `mode` when missing, never through a
// symbolic link.
int base_lock_file(const char* path, int mode, int* fd);

// For a program's output named on its command line: an existing character
// device or FIFO (/dev/null, /dev/stdout, a pipe), also through a link, is
// written in place, as a shell's redirection writes it; anything else by
// base_replace_file_with (so a link to a file is refused).
// A folder, socket or block device is BASE_WRITE_NOT_FILE.
int base_write_output_with(const char* path, int mode, base_fill_fn fill, void* ctx);

// A short English phrase for a write result, for programs' messages
// ("cannot create a temporary file beside it", ...); "" for BASE_WRITE_OK.
const char* base_write_result_text(int result);

// Writes a new file at path; an existing path (a dangling symbolic link
// included) is never replaced: BASE_WRITE_EXISTS. The check and the rename
// are one step (RENAME_NOREPLACE, or a hard link where the file system has
// no such rename). A new file gets 0666 less the creation mask.
int base_write_new_file(const char* path, const void* data, size_t len);

// Renames from to to only when to does not exist. 0, or the errno of the
// failure (EEXIST when to exists).
int base_rename_no_replace(const char* from, const char* to);
// The way base_rename_no_replace takes on file systems without
// RENAME_NOREPLACE: a hard link (which refuses an existing name), then the
// old name goes. Files only (EINVAL for a folder); the same results.
int base_rename_no_replace_by_link(const char* from, const char* to);

// Makes a new empty file (0600) in folder named prefix + six random
// letters, created with O_EXCL | O_CLOEXEC | O_NOFOLLOW, for a scratch
// file the caller writes, measures and removes. The write-only descriptor,
// with the file's path in path (path_size bytes of room), or -1 (errno set).
int base_make_scratch_file(const char* folder, const char* prefix, char* path, size_t path_size);
