// Builds the empty club database from its schema script:
//   dozadi_make_proforma <schema.sql> <output file>
// The file is written under a temporary name and then moved into place, so a
// failed build never leaves a half-made database behind.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <schema.sql> <output>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::path out(argv[2]);
    std::filesystem::path tmp = out;
    tmp += ".tmp";
    std::filesystem::remove(tmp);
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", tmp.c_str());
        return 1;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(db, ("BEGIN;" + script + ";COMMIT;").c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "schema failed: %s\n", err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        std::filesystem::remove(tmp);
        return 1;
    }
    // Laid down in WAL mode, the mode every program opens it in: a fresh copy
    // opened by several programs at once then needs no switch, which takes
    // the file for itself.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "cannot set the journal mode: %s\n", err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        std::filesystem::remove(tmp);
        return 1;
    }
    sqlite3_close(db);
    std::filesystem::rename(tmp, out);
    return 0;
}
