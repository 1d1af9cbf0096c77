// jvs-tool: the engine's code on the last line, exit status 0 for success
// codes and 1 otherwise.
#include "test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

namespace {

struct run_result {
    int status;
    std::string last_line;
};

run_result run(const std::string& args)
{
    const char* bin = std::getenv("SUITE_BIN_DIR");
    std::string cmd = std::string(bin ? bin : "../../build") + "/bin/jvs-tool " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    run_result r{-1, {}};
    if (!p)
        return r;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        r.last_line = line;
        if (!r.last_line.empty() && r.last_line.back() == '\n')
            r.last_line.pop_back();
    }
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(JvsTool, StampRemoveAndTest)
{
    jt::scratch dir("tool");
    std::string in = "golden/original.jpg", out = dir / "s.jpg", dat = dir / "k.dat", back = dir / "r.jpg";
    struct row {
        std::string args;
        int status;
        const char* code;
    } rows[] = {
        {"stamp " + in + " golden/stamp.bmp " + out + " " + dat + " --colour 2", 0, "0"},
        {"test " + out + " " + dat, 0, "0"},
        {"test " + in + " " + dat, 1, "1"},
        {"remove " + out + " " + dat + " " + back, 0, "0"},
        {"remove " + in + " " + dat + " " + back, 1, "203"},
        {"stamp " + in + " golden/stamp.bmp " + out + " " + dat + " --colour 3", 1, "1016"},
        {"stamp " + in + " golden/stamp.bmp " + out + " " + dat + " --zoom 4", 1, "1017"},
        {"stamp " + in + " golden/stamp.bmp " + out + " " + dat + " --zoom 3 --position 12", 0, "251"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args);
        run_result res = run(r.args);
        EXPECT_EQ(res.status, r.status);
        EXPECT_EQ(res.last_line, r.code);
    }
    EXPECT_EQ(jt::read_file(back), jt::read_file("golden/original.jpg"));
    EXPECT_EQ(run("").status, 2);
}

// IN and OUT spelled differently but naming one file: stamped in place,
// never emptied by copying the file onto itself.
TEST(JvsTool, StampInPlaceUnderAnotherSpelling)
{
    jt::scratch dir("tool-same");
    std::string img = dir / "x.jpg", same = (dir.dir / "." / "x.jpg").string(), dat = dir / "k.dat",
                back = dir / "r.jpg";
    const jt::bytes original = jt::read_file("golden/original.jpg");
    jt::write_file(img, original);
    run_result r = run("stamp " + same + " golden/stamp.bmp " + img + " " + dat + " --colour 2");
    EXPECT_EQ(r.last_line, "0");
    EXPECT_EQ(jt::read_file(img), jt::read_file("golden/stamped.jpg"));
    r = run("remove " + img + " " + dat + " " + back);
    EXPECT_EQ(r.last_line, "0");
    EXPECT_EQ(jt::read_file(back), original);
}

} // namespace
