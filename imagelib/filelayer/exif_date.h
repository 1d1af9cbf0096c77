// Shooting date of a JPEG file from the DateTimeOriginal entry of its EXIF
// segment. Only files whose very first segment is the EXIF APP1 segment are
// looked at; a JPEG with APP0 (JFIF) first gives no date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The date text of the file at path ("2003:01:02 12:34:56"), or an empty string
// when the file cannot be read, does not start with the EXIF segment, or holds
// no DateTimeOriginal entry whose text lies inside that segment.
std::string ReadExifDateTime(const std::string& path);

// The same over bytes already in memory: data holds the start of the file, at
// least through the end of its first segment. Nothing outside
// data[0 .. min(size, end of the first segment)) is read.
std::string ExifDateTimeFromBytes(const uint8_t* data, size_t size);
