// zr-patch-builder: builds patch versions into an FTP root and checks such a root.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/patch_builder/KeyFiles.h"
#include "tools/patch_builder/PatchBuilder.h"
#include "tools/patch_builder/RootVerifier.h"
#include "tools/patch_builder/VersionSigner.h"

namespace {

// Output goes to stderr, and every caller exits with code 2 after calling it.
void PrintUsage()
{
    fprintf(stderr,
            "usage:\n"
            "  zr-patch-builder build --old DIR --new DIR --root FTPROOT --version X.Y.Z\n"
            "                         [--dir NAME] [--compress SUFFIX] [--test-server]\n"
            "                         [--catalogue NAME] [--sign KEY] [--channel release|test]\n"
            "  zr-patch-builder verify --root FTPROOT [--catalogue NAME] [--key PUBLIC]\n"
            "                          [--channel release|test]\n"
            "  zr-patch-builder keygen KEY\n"
            "  zr-patch-builder sign --root FTPROOT --key KEY [--catalogue NAME] [--resign]\n"
            "                        [--channel release|test]\n"
            "see docs/operators.md\n");
}

// Takes the value of an option that needs one; 0 when it is missing.
int TakeValue(int argc, char** argv, int& i, std::string& value)
{
    // `i` indexes the option, so its value must be at i + 1. On success `i` moves onto the value,
    // and the caller's loop increment then steps past it: for "--root R", `i` goes from the index
    // of "--root" to the index of "R".
    if (i + 1 >= argc) {
        fprintf(stderr, "zr-patch-builder: %s needs a value\n", argv[i]);
        return 0;
    }
    value = argv[++i];
    return 1;
}

// Takes a channel name; 0 (with a message) when it is missing or unknown.
int TakeChannel(int argc, char** argv, int& i, UpdateChannel& channel)
{
    std::string text;
    if (!TakeValue(argc, argv, i, text))
        return 0;
    // The name is parsed by ParseChannelName, and the usage text offers release or test.
    if (ParseChannelName(text, channel))
        return 1;
    fprintf(stderr, "zr-patch-builder: --channel is release or test, not %s\n", text.c_str());
    return 0;
}

int RunBuild(int argc, char** argv)
{
    BuildOptions options;
    bool compressGiven = false;
    // Arguments start at index 2 because argv[1] is the subcommand. A repeated option overwrites
    // its earlier value.
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        int ok = 1;
        if (arg == "--old")
            ok = TakeValue(argc, argv, i, options.oldDir);
        else if (arg == "--new")
            ok = TakeValue(argc, argv, i, options.newDir);
        else if (arg == "--root")
            ok = TakeValue(argc, argv, i, options.root);
        else if (arg == "--version")
            ok = TakeValue(argc, argv, i, options.versionText);
        else if (arg == "--dir")
            ok = TakeValue(argc, argv, i, options.dirName);
        else if (arg == "--compress")
            ok = compressGiven = TakeValue(argc, argv, i, options.suffix);
        else if (arg == "--catalogue")
            ok = TakeValue(argc, argv, i, options.catalogueName);
        else if (arg == "--sign")
            ok = TakeValue(argc, argv, i, options.signKey);
        else if (arg == "--channel")
            ok = TakeChannel(argc, argv, i, options.channel);
        else if (arg == "--test-server")
            options.testServer = true;
        else {
            fprintf(stderr, "zr-patch-builder: unknown option %s\n", arg.c_str());
            ok = 0;
        }
        if (!ok) {
            PrintUsage();
            return 2;
        }
    }
    // Only these four options are required here. The others keep whatever BuildOptions starts
    // with, and BuildVersion checks their values.
    if (options.oldDir.empty() || options.newDir.empty() || options.root.empty() ||
        options.versionText.empty()) {
        fprintf(stderr, "zr-patch-builder: build needs --old, --new, --root and --version\n");
        PrintUsage();
        return 2;
    }
    if (compressGiven && options.suffix.empty()) {
        fprintf(stderr, "zr-patch-builder: --compress needs a suffix such as .bz2\n");
        return 2;
    }
    // Exit codes: 2 for a usage error, 1 when the build is refused or fails, 0 when the version is
    // published.
    return BuildVersion(options, stdout, stderr) ? 0 : 1;
}

int RunVerify(int argc, char** argv)
{
    std::string root, keyText;
    // The default catalogue name and channel are the same as in RunSign.
    std::string catalogue = "version.cvd";
    UpdateChannel channel = kChannelRelease;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        int ok = 1;
        if (arg == "--root")
            ok = TakeValue(argc, argv, i, root);
        else if (arg == "--catalogue")
            ok = TakeValue(argc, argv, i, catalogue);
        else if (arg == "--key")
            ok = TakeValue(argc, argv, i, keyText);
        else if (arg == "--channel")
            ok = TakeChannel(argc, argv, i, channel);
        else {
            fprintf(stderr, "zr-patch-builder: unknown option %s\n", arg.c_str());
            ok = 0;
        }
        if (!ok) {
            PrintUsage();
            return 2;
        }
    }
    if (root.empty()) {
        fprintf(stderr, "zr-patch-builder: verify needs --root\n");
        PrintUsage();
        return 2;
    }
    PublisherKeys keys;
    std::string error;
    // Public keys are loaded only when --key was given. The success line below mentions verified
    // signatures only when keys.count is non-zero.
    if (!keyText.empty() && !LoadPublicKeys(keyText, keys, error)) {
        fprintf(stderr, "zr-patch-builder: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> problems;
    VerifyRoot(root, catalogue, channel, keys, problems);
    // Problems go to stdout, one per line, followed by a count, and the exit code is 1 whenever
    // any exist.
    for (const std::string& problem : problems)
        printf("problem: %s\n", problem.c_str());
    if (!problems.empty()) {
        printf("%zu problem(s) found in %s\n", problems.size(), root.c_str());
        return 1;
    }
    printf("%s: no problems found%s\n", root.c_str(),
           keys.count ? ", every signature and hash verified" : "");
    return 0;
}

int RunKeygen(int argc, char** argv)
{
    // Exactly one argument is accepted. One starting with '-' is refused, so an option is never
    // taken as the key path.
    if (argc != 3 || argv[2][0] == '-') {
        PrintUsage();
        return 2;
    }
    std::string publicHex, error;
    if (!GenerateKeyFiles(argv[2], publicHex, error)) {
        fprintf(stderr, "zr-patch-builder: %s\n", error.c_str());
        return 1;
    }
    fprintf(stderr, "zr-patch-builder: secret key in %s (keep it offline), public key in %s.pub\n",
            argv[2], argv[2]);
    // Only the public key's hex goes to stdout, so it can be captured apart from the message on
    // stderr.
    printf("%s\n", publicHex.c_str());
    return 0;
}

int RunSign(int argc, char** argv)
{
    std::string root, keyPath;
    std::string catalogue = "version.cvd";
    bool resign = false;
    UpdateChannel channel = kChannelRelease;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        int ok = 1;
        if (arg == "--root")
            ok = TakeValue(argc, argv, i, root);
        else if (arg == "--key")
            ok = TakeValue(argc, argv, i, keyPath);
        else if (arg == "--catalogue")
            ok = TakeValue(argc, argv, i, catalogue);
        else if (arg == "--resign")
            resign = true;
        else if (arg == "--channel")
            ok = TakeChannel(argc, argv, i, channel);
        else
            ok = 0;
        if (!ok) {
            PrintUsage();
            return 2;
        }
    }
    if (root.empty() || keyPath.empty()) {
        fprintf(stderr, "zr-patch-builder: sign needs --root and --key\n");
        PrintUsage();
        return 2;
    }
    SecretKey key;
    std::string error, warning;
    // A key load failure and a signing failure share the same message path. A load warning is
    // printed only after signing has succeeded.
    if (!LoadSecretKey(keyPath, key, warning, error) ||
        !SignRoot(root, catalogue, channel, key, resign, stdout, error)) {
        fprintf(stderr, "zr-patch-builder: %s\n", error.c_str());
        return 1;
    }
    if (!warning.empty())
        fprintf(stderr, "zr-patch-builder: warning: %s\n", warning.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The subcommand must be exactly argv[1]. Anything else, or no argument at all, prints the
    // usage and exits with code 2.
    if (argc >= 2 && strcmp(argv[1], "build") == 0)
        return RunBuild(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "verify") == 0)
        return RunVerify(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "keygen") == 0)
        return RunKeygen(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "sign") == 0)
        return RunSign(argc, argv);
    PrintUsage();
    return 2;
}
