/* Filesum: the MD5 digest of a file as hexadecimal text. */
#ifndef FILESUM_H
#define FILESUM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the MD5 digest of the file at `path` into out[0..31] as 32
 * lower-case hexadecimal characters, without a terminating zero (out[32]
 * onward stay untouched). Returns 0, or the errno value of the step that
 * failed (2 for a missing file, EINVAL for a null argument), after printing
 * a diagnostic line on standard output. The text is valid only when the
 * result is 0. */
int GetFileMD5(const char* path, char* out);

#ifdef __cplusplus
}
#endif

#endif
