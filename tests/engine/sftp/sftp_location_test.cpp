// Server locations: the parts read from every shape a person writes, the home folder, the canonical
// text, and each malformed location refused with a reason that names what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "engine/sftp/sftp_location.h"

namespace twinfol {
namespace {

SftpLocation Parsed(const std::string& text)
{
    const ParsedSftpLocation parsed = ParseSftpLocation(text);
    EXPECT_TRUE(parsed.IsOk()) << text << ": " << parsed.problem;
    return parsed.location;
}

std::string Problem(const std::string& text)
{
    const ParsedSftpLocation parsed = ParseSftpLocation(text);
    EXPECT_FALSE(parsed.IsOk()) << text << " was accepted";
    EXPECT_EQ(parsed.location, SftpLocation{});
    return parsed.problem;
}

TEST(SftpLocation, ReadsUserHostPortAndPath)
{
    EXPECT_EQ(Parsed("sftp://ann@backup.example.org:2222/srv/data/"),
              (SftpLocation{"ann", "backup.example.org", 2222, "/srv/data/"}));
    EXPECT_EQ(Parsed("sftp://nas/volume1/photos"), (SftpLocation{"", "nas", 0, "/volume1/photos/"}));
    EXPECT_EQ(Parsed("SFTP://my_alias/"), (SftpLocation{"", "my_alias", 0, "/"}));
    EXPECT_EQ(Parsed("sftp://root@[::1]:22/a b/%20/"), (SftpLocation{"root", "::1", 22, "/a b/%20/"}));
    EXPECT_EQ(Parsed("sftp://10.0.0.7/~/"), (SftpLocation{"", "10.0.0.7", 0, "/~/"}));
}

TEST(SftpLocation, TildeAsFirstComponentStandsForTheHomeFolder)
{
    const SftpLocation home = Parsed("sftp://host/~/backup/");
    EXPECT_TRUE(home.InHome());
    EXPECT_EQ(home.PathOnServer("/home/ann"), "/home/ann/backup/");
    EXPECT_EQ(Parsed("sftp://host/~").PathOnServer("/home/ann/"), "/home/ann/");
    const SftpLocation literal = Parsed("sftp://host/~ann/x/");
    EXPECT_FALSE(literal.InHome());
    EXPECT_EQ(literal.PathOnServer("/home/ann/"), "/~ann/x/");
    EXPECT_FALSE(Parsed("sftp://host/srv/~/").InHome());
}

TEST(SftpLocation, WritesOneCanonicalTextThatReadsBackTheSame)
{
    for (const std::string text :
         {"sftp://ann@host:2222/srv/", "sftp://host/~/a/", "sftp://[fe80::1]:99/x/"}) {
        EXPECT_EQ(Parsed(text).ToText(), text);
        EXPECT_EQ(Parsed(Parsed(text).ToText()), Parsed(text));
    }
    EXPECT_EQ(Parsed("SFTP://host/srv").ToText(), "sftp://host/srv/");
}

TEST(SftpLocation, OnlyTheSchemeMakesAServerLocation)
{
    EXPECT_TRUE(IsSftpLocation("sftp://host/"));
    EXPECT_TRUE(IsSftpLocation("Sftp://"));
    EXPECT_FALSE(IsSftpLocation("/home/ann/sftp://x/"));
    EXPECT_FALSE(IsSftpLocation("ssh://host/"));
    EXPECT_FALSE(IsSftpLocation("sftp:/host/"));
    EXPECT_EQ(Problem("/srv/data/"), "a server location begins with \"sftp://\"");
}

TEST(SftpLocation, RefusesMalformedLocationsWithTheirReason)
{
    EXPECT_EQ(Problem("sftp://host"),
              "a folder path must follow the server's name, such as sftp://host/~/backup/");
    EXPECT_EQ(Problem("sftp:///srv/"), "the server's name is missing");
    EXPECT_EQ(Problem("sftp://ann:secret@host/srv/"),
              "a server location holds no password: the key files or the SSH agent sign in");
    EXPECT_EQ(Problem("sftp://@host/"), "the user name before \"@\" is empty or holds another \"@\"");
    EXPECT_EQ(Problem("sftp://a@b@host/"), "the user name before \"@\" is empty or holds another \"@\"");
    EXPECT_EQ(Problem("sftp://ho st/"), "the server's name holds characters no host name has");
    for (const std::string port : {"0", "65536", "", "22x", "-1"})
        EXPECT_EQ(Problem("sftp://host:" + port + "/"),
                  "the port after \":\" must be a number from 1 to 65535");
    EXPECT_EQ(Problem("sftp://[::1/"), "an address in brackets must be an IPv6 address, such as [::1]");
    EXPECT_EQ(Problem("sftp://[host]/"), "an address in brackets must be an IPv6 address, such as [::1]");
    EXPECT_EQ(Problem("sftp://[::1]x/"), "only a port may follow the server's name, after \":\"");
    EXPECT_EQ(Problem("sftp://host/srv//data/"), "the folder path holds an empty name (\"//\")");
    EXPECT_EQ(Problem("sftp://host/srv/../etc/"),
              "the folder path holds \".\" or \"..\": write the folder's own path");
    EXPECT_EQ(Problem("sftp://host/./"),
              "the folder path holds \".\" or \"..\": write the folder's own path");
    EXPECT_EQ(Problem(std::string("sftp://host/a\nb/")), "the location holds a control character");
}

} // namespace
} // namespace twinfol
