/*
 * Runs the FTP test server as a native Unix process under Wine and gives tests the Windows-side
 * helpers they need around it. The constructor makes a fresh temporary directory, starts
 * ftp_server.py with Unix paths into it, and polls for the port file the server writes. Put and
 * Remove edit the served root, and Transfers parses the server's transfer log. The destructor
 * writes the stop file, waits, then deletes the whole directory. If the launch fails or no port
 * appears, m_port stays 0 and Running() is false.
 */
#include "tests/win/patch_ftp_support.h"

#include "app/win/OptionSettings.h"

#include <bzlib.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

typedef char*(CDECL* UnixNameFunction)(LPCWSTR);

// n counts the terminating null, so the resize drops it: "ab" gives n = 3 and a result of length
// 2.
std::wstring Wide(const std::string& s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

// The Unix path of a Windows path, through Wine's own export of kernel32.
std::string UnixPath(const std::string& windowsPath)
{
    // Outside Wine this export is absent, and the result is an empty string.
    UnixNameFunction toUnix = reinterpret_cast<UnixNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::string();
    char* unixName = toUnix(Wide(windowsPath).c_str());
    if (!unixName)
        return std::string();
    std::string result = unixName;
    // The returned name is freed on the process heap once it has been copied.
    HeapFree(GetProcessHeap(), 0, unixName);
    return result;
}

std::string SourceRoot()
{
    // This file's own path as the compiler saw it: <root>/tests/win/patch_ftp_support.cpp.
    std::string self = __FILE__;
    // Each pass cuts one trailing component: /src/tests/win/patch_ftp_support.cpp becomes
    // /src/tests/win, then /src/tests, then /src.
    for (int level = 0; level < 3; ++level)
        self = self.substr(0, self.find_last_of("/\\"));
    return self;
}

std::string ReadWholeFile(const std::string& path)
{
    // A missing or empty file yields an empty string, which the port polling treats as not written
    // yet.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void MakeDirectories(const std::string& path)
{
    // Starting at 3 skips a "C:\" prefix. Each prefix ending before a backslash is created, and
    // failures for existing levels are ignored.
    for (size_t i = 3; i < path.size(); ++i) {
        if (path[i] == '\\')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

std::string Backslashes(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

// A JSON string or number field of one transfer-log line (the server writes them
// with json.dumps, so a field's layout is fixed).
std::string JsonField(const std::string& line, const char* key)
{
    // The tag includes the space that json.dumps puts after a colon. Non-string values run up to
    // the next comma or brace, so "bytes": 5, gives "5".
    std::string tag = std::string("\"") + key + "\": ";
    size_t at = line.find(tag);
    if (at == std::string::npos)
        return std::string();
    at += tag.size();
    if (line[at] != '"') {
        size_t end = line.find_first_of(",}", at);
        return line.substr(at, end - at);
    }
    std::string value;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        // A backslash makes the next character literal, so \" becomes a quote; other escapes keep
        // only their letter.
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        value += line[i];
    }
    return value;
}

} // namespace

std::string SourceFile(const char* relative)
{
    return "Z:" + Backslashes(SourceRoot() + "/" + relative);
}

std::string ExecutableDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir = path;
    return dir.substr(0, dir.find_last_of('\\'));
}

std::string Bzip2(const std::string& data)
{
    // size goes in as the buffer's capacity and comes back as the compressed length. The margin
    // covers bzip2's worst-case growth.
    unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 700);
    std::string out(size, '\0');
    BZ2_bzBuffToBuffCompress(&out[0], &size, const_cast<char*>(data.data()),
                             static_cast<unsigned int>(data.size()), 9, 0, 0);
    out.resize(size);
    return out;
}

void WriteFileAt(const std::string& path, const std::string& bytes)
{
    std::string dir = path.substr(0, path.find_last_of('\\'));
    MakeDirectories(dir);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

FtpTestServer::FtpTestServer(const std::string& options)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // Shared by every server in the process. Together with the process id, it lets the loop retry
    // until CreateDirectoryA finds an unused name.
    static unsigned counter = 0;
    char name[MAX_PATH];
    for (;;) {
        snprintf(name, sizeof name, "%szrftp-%lu-%u", temp, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryA(name, nullptr))
            break;
    }
    m_dir = name;
    m_root = m_dir + "\\root";
    CreateDirectoryA(m_root.c_str(), nullptr);

    // The server runs natively, so every path handed to it is a Unix path.
    std::string unixDir = UnixPath(m_dir);
    std::string script = SourceRoot() + "/tests/fixtures/ftp_server.py";
    std::string command = "Z:\\usr\\bin\\python3 " + script + " --root " + unixDir + "/root" +
                          " --port-file " + unixDir + "/port --stop-file " + unixDir + "/stop" +
                          " --transfer-log " + unixDir + "/transfers --max-seconds 300 " + options;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // A Unix program started this way has no process handle; the stop file ends it.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    std::string portFile = m_dir + "\\port";
    // Polls every 20 ms for up to 15 s. Timing out leaves m_port at 0.
    for (int waited = 0; waited < 15000; waited += 20) {
        std::string text = ReadWholeFile(portFile);
        if (!text.empty()) {
            m_port = static_cast<unsigned short>(atoi(text.c_str()));
            break;
        }
        Sleep(20);
    }
}

FtpTestServer::~FtpTestServer()
{
    std::ofstream(m_dir + "\\stop") << "stop";
    Sleep(250);  // the server checks for the stop file every 0.1 s
    // SHFileOperationA needs a double-null-terminated list; c_str supplies the second null.
    std::string from = m_dir + std::string(1, '\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&op);
}

void FtpTestServer::Put(const std::string& relative, const std::string& bytes) const
{
    WriteFileAt(m_root + "\\" + Backslashes(relative), bytes);
}

void FtpTestServer::Remove(const std::string& relative) const
{
    DeleteFileA((m_root + "\\" + Backslashes(relative)).c_str());
}

std::vector<FtpTestServer::Transfer> FtpTestServer::Transfers() const
{
    std::vector<Transfer> transfers;
    std::istringstream lines(ReadWholeFile(m_dir + "\\transfers"));
    std::string line;
    // Each log line is one JSON object. A missing field parses as an empty string, so bytes
    // becomes 0 and completed becomes false.
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        transfers.push_back({JsonField(line, "file"), atol(JsonField(line, "bytes").c_str()),
                             JsonField(line, "completed") == "true"});
    }
    return transfers;
}

std::vector<std::string> FtpTestServer::CompletedFiles() const
{
    std::vector<std::string> files;
    for (const Transfer& t : Transfers()) {
        if (t.completed)
            files.push_back(t.file);
    }
    return files;
}

void ForgetNewestCatalogues()
{
    HKEY key = nullptr;
    // Without the settings key there is nothing to forget, and the function returns quietly.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, "NewestRelease");
    RegDeleteValueA(key, "NewestTest");
    RegCloseKey(key);
}
