// removal_core.cpp - one run of the removal program: take the key record
// found behind the program, check it and that it belongs to the stamped
// image, remove the stamp and write the restored JPEG under the kept name
// without replacing anything unless asked.
#include "removal_core.h"

#include "removal_engine.h"
#include "removal_texts.h"

#include "base_file.h"
#include "jvs_codes.h"
#include "jvs_texts.h"

#include <cstring>
#include <sys/stat.h>

namespace removal {
namespace {

constexpr char kExistsText[] = "%sはすでに存在します。置き換えるときは --force を付けてください。\n";
constexpr char kAppearedText[] =
    "%sは書き出しの間に別のプログラムが作りました。置き換えていません。もう一度実行してください。\n";
constexpr char kLinkText[] =
    "%sはシンボリックリンクです。リンクの先には書き込みません。別の名前で書き出すときは -o "
    "を付けてください。\n";

// True when `path` names the file whose status is `st` (links followed:
// the stamped image may be given through one).
bool same_file(const struct stat& st, const char* path) {
  struct stat other;
  return stat(path, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

// True when `st` is this program's own file.
bool is_self(const struct stat& st, const char* self) {
  struct stat me;
  if (stat("/proc/self/exe", &me) == 0 && me.st_dev == st.st_dev && me.st_ino == st.st_ino) return true;
  return self != nullptr && *self != '\0' && same_file(st, self);
}

void report(FILE* out, int code) {
  char text[256];
  result_text(code, text, sizeof text);
  fprintf(out, "%s (%d)\n", text, code);
}

}  // namespace

bool parse_args(int argc, char** argv, Options* opts) {
  *opts = Options{};
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!options_done && a[0] == '-' && a[1] != '\0') {
      if (strcmp(a, "--") == 0) {
        options_done = true;
      } else if (strcmp(a, "--force") == 0 || strcmp(a, "-f") == 0) {
        opts->force = true;
      } else if (strcmp(a, "-o") == 0) {
        if (i + 1 >= argc || opts->output != nullptr || argv[i + 1][0] == '\0') return false;
        opts->output = argv[++i];
      } else if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
        opts->help = true;
      } else {
        return false;
      }
    } else {
      if (opts->image != nullptr || a[0] == '\0') return false;
      opts->image = a;
    }
  }
  return true;
}

void print_usage(FILE* out, const char* program) {
  fprintf(out,
          "使い方: %s [--force] [-o 出力ファイル] [画像ファイル]\n"
          "透かしスタンプを押した画像から、スタンプを取り除きます。\n"
          "画像ファイルを省くと、このプログラムと同じ名前の .jpg ファイルを使います。\n"
          "元の画像は、画像と同じフォルダに元の名前で書き出します（-o で別の名前）。\n"
          "同じ名前のファイルがあるときは、--force を付けたときだけ置き換えます。\n",
          program);
}

int run(const Options& opts, const char* self, stub::ReadResult tail, const stub::Bytes& record, FILE* out) {
  if (tail != stub::ReadResult::ok) {
    report(out, kNoKeyRecord);
    switch (tail) {
      case stub::ReadResult::none:
        fputs("このプログラムには鍵データが付いていません。\n", out);
        break;
      case stub::ReadResult::too_large:
        fputs("このプログラムに付いている鍵データが大きすぎます。\n", out);
        break;
      default:
        fputs("このプログラム自身のファイルを読み込めません。\n", out);
        break;
    }
    return kRefused;
  }

  char name[256] = {};
  int code = check_record(record.data, record.size, name);
  if (code == JVS_CANNOT_OPEN) {
    // The record reader's JVS_CANNOT_OPEN is about the kept name, which is
    // no plain file name: no picture has been read yet.
    report(out, JVS_BAD_NAME);
    fputs("鍵データに記録された元の画像の名前は、ファイル名として使えません。\n", out);
    return kRefused;
  }
  if (code != 0) {
    report(out, code);
    return kRefused;
  }

  char image[4096];
  if (opts.image != nullptr) {
    if (strlen(opts.image) >= sizeof image) {
      report(out, JVS_IN_PATH_EMPTY);
      return kRefused;
    }
    strcpy(image, opts.image);
  } else if (self == nullptr || *self == '\0' ||
             !stub::replace_extension(self, ".jpg", image, sizeof image)) {
    report(out, JVS_IN_PATH_EMPTY);
    return kRefused;
  }

  stub::Bytes jpeg;
  switch (stub::read_tail(image, 0, kImageCap, &jpeg)) {
    case stub::ReadResult::ok:
      break;
    case stub::ReadResult::no_memory:
      report(out, JVS_NOMEM);
      return kRefused;
    default:
      report(out, JVS_CANNOT_OPEN);
      return kRefused;
  }
  // One pass over the image: first whether the record belongs to it (a
  // refusal is reported before anything about the output), then the
  // removal, whose result waits until the output name has been checked.
  stub::Bytes restored;
  bool matched = false;
  code = remove_stamp(record.data, record.size, jpeg.data, jpeg.size, &restored, &matched);
  if (!matched) {
    // A stamping killed between its two moves leaves a newer picture
    // beside this older program, the old picture kept beside them: once
    // the pair is put back as it was, the record may fit.
    struct stat before, after;
    if (stat(image, &before) == 0 && base_settle_pairs(image, nullptr) == BASE_WRITE_OK &&
        stat(image, &after) == 0 && (after.st_ino != before.st_ino || after.st_dev != before.st_dev)) {
      jpeg.reset();
      restored.reset();
      if (stub::read_tail(image, 0, kImageCap, &jpeg) == stub::ReadResult::ok)
        code = remove_stamp(record.data, record.size, jpeg.data, jpeg.size, &restored, &matched);
    }
  }
  if (!matched) {
    report(out, code);
    return kRefused;
  }

  char output[4096 + 256];
  if (opts.output != nullptr) {
    if (strlen(opts.output) >= sizeof output) {
      report(out, JVS_WRITE_JPEG);
      return kWriteFailed;
    }
    strcpy(output, opts.output);
  } else {
    if (!stub::folder_of(image, output, sizeof output - 256)) {
      report(out, JVS_WRITE_JPEG);
      return kWriteFailed;
    }
    strcat(output, name);
  }

  // The name is written only when it holds nothing, or a regular file of
  // its own (never a link, dangling or not, and never this program): the
  // stamped image itself is replaced, any other file only with --force.
  struct stat at;
  bool exists = lstat(output, &at) == 0;
  if (exists) {
    if (S_ISLNK(at.st_mode)) {
      fprintf(out, kLinkText, output);
      return kOutputExists;
    }
    if (!S_ISREG(at.st_mode)) {
      report(out, JVS_WRITE_JPEG);  // a folder or other non-file cannot take the picture
      return kWriteFailed;
    }
    if (is_self(at, self)) {
      fprintf(out,
              "%sはこのプログラム自身です。置き換えません。別の名前で書き出すときは -o を付けてください。\n",
              output);
      return kOutputExists;
    }
    if (!opts.force && !same_file(at, image)) {
      fprintf(out, kExistsText, output);
      return kOutputExists;
    }
  }

  if (code != JVS_OK && code != JVS_CUT) {
    report(out, code);
    return kRefused;
  }

  switch (stub::write_new_file(output, restored.data, restored.size, exists)) {
    case stub::WriteResult::ok:
      break;
    case stub::WriteResult::exists:
      // Asked to replace, the name was free when looked at: another program
      // made the file meanwhile, and it is not replaced unseen.
      fprintf(out, opts.force ? kAppearedText : kExistsText, output);
      return kOutputExists;
    case stub::WriteResult::not_file:
      fprintf(out, kLinkText, output);
      return kOutputExists;
    default:
      report(out, JVS_WRITE_JPEG);
      return kWriteFailed;
  }
  report(out, code);
  fprintf(out, "元の画像を書き出しました: %s\n", output);
  return kRestored;
}

}  // namespace removal
