// The pieces of the fleet database that need no database: the SHA-256 by which a file is
// known, the date read from a download's date line, where the default database lies,
// which targets are PostgreSQL, and a target shown without its password.
#include <gtest/gtest.h>

#include <string>

#include "fleet/fleet_engine.h"
#include "fleet/fleet_import.h"
#include "fleet/fleet_target.h"
#include "fleet/postgres_engine.h"
#include "fleet/sha256.h"

namespace {

TEST(Sha256, GivesTheStandardVectorsAndEveryPaddingCase) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        // The examples of the standard.
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths around the block edge: the length field just fits, or needs a block of its own.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(FleetValues, ReadsTheDialoguesDateFormsOnly) {
    struct Case {
        const char* written;
        const char* iso;
    };
    const Case cases[] = {
        {"03/07/08", "2008-03-07"},
        {"12/31/99", "1999-12-31"},
        {"01/01/70", "1970-01-01"},
        {"01/01/69", "2069-01-01"},
        {"02/29/2024", "2024-02-29"},
        {"13/01/08", ""},
        {"00/10/08", ""},
        {"3/7/08", ""},
        {"03-07-08", ""},
        {"03/07/08 ", ""},
        {"", ""},
        {"tomorrow", ""},
        {"03/32/08", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(isoDateOf(c.written), c.iso) << c.written;
}

TEST(FleetValues, DefaultDatabaseFollowsTheEnvironment) {
    struct Case {
        const char* db;
        const char* dataHome;
        const char* home;
        const char* target;
    };
    const Case cases[] = {
        {"/srv/fleet.sqlite", "/x", "/home/u", "/srv/fleet.sqlite"},
        {"postgresql://depot/fleet", nullptr, "/home/u", "postgresql://depot/fleet"},
        {"", "/data", "/home/u", "/data/vantolix/fleet.sqlite"},
        {nullptr, "relative", "/home/u", "/home/u/.local/share/vantolix/fleet.sqlite"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/vantolix/fleet.sqlite"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        FleetEnvironment env{c.db, c.dataHome, c.home, ""};
        EXPECT_EQ(defaultFleetTarget(env), c.target);
    }
}

TEST(FleetValues, TellsPostgresTargetsFromFiles) {
    struct Case {
        const char* target;
        bool postgres;
    };
    const Case cases[] = {
        {"postgresql://depot/fleet", true},
        {"postgres://u@depot:5432/fleet", true},
        {"host=depot dbname=fleet", true},
        {"dbname=fleet", true},
        {"fleet.sqlite", false},
        {"/srv/a=b/fleet.sqlite", false},
        {"./x=y.sqlite", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPostgresTarget(c.target), c.postgres) << c.target;
}

TEST(FleetValues, ShowsAConnectionWithoutItsPassword) {
    for (const char* target :
         {"postgresql://service:s3cr3t@depot:5433/fleet", "host=depot password=s3cr3t dbname=fleet"}) {
        std::string shown = postgresTargetName(target);
        EXPECT_EQ(shown.find("s3cr3t"), std::string::npos) << shown;
        EXPECT_NE(shown.find("depot"), std::string::npos) << shown;
        EXPECT_NE(shown.find("fleet"), std::string::npos) << shown;
    }
    std::string error;
    auto engine = openFleetEngine("postgresql://service:s3cr3t@127.0.0.1:1/fleet?connect_timeout=2", error);
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << error;
    EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
}

}  // namespace
