// pelizo-cli image: loads a 32-bit DLL image with the program's own loader
// and host, for whoever builds or debugs an engine image.
#include "cli/commands.h"
#include "cli/json.h"
#include "pe/guest_call.h"
#include "pe/module_loader.h"
#include "pe/pe_layout.h"
#include "skin/skin_host.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelizo::cli {
namespace {

constexpr int kLoaded = 0;
constexpr int kNotLoaded = 1;
constexpr int kBadArguments = 2;

// Larger files are not images this loader would take.
constexpr std::streamsize kMaxFileSize = 256 * 1024 * 1024;

std::optional<std::vector<uint8_t>> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (static_cast<std::streamsize>(bytes.size()) > kMaxFileSize)
            return std::nullopt;
    }
    return bytes;
}

struct PreferredPlace {
    uint32_t imageBase = 0;
    uint32_t imageSize = 0;
};

// ImageBase and SizeOfImage as the file's headers give them, when it has any.
std::optional<PreferredPlace> preferredPlace(const std::vector<uint8_t>& file)
{
    const pe::format::ByteView bytes(file);
    const auto lfanew = bytes.u32(pe::format::kLfanewOffset);
    if (!lfanew || static_cast<int32_t>(*lfanew) < 0)
        return std::nullopt;
    const auto base = bytes.u32(uint64_t{*lfanew} + pe::format::kImageBase);
    const auto size = bytes.u32(uint64_t{*lfanew} + pe::format::kSizeOfImage);
    if (!base || !size)
        return std::nullopt;
    return PreferredPlace{*base, *size};
}

// Keeps the image's preferred address taken, so that the load relocates.
class Occupied {
public:
    explicit Occupied(const PreferredPlace& place)
    {
        const uint64_t start = place.imageBase & ~0xFFFFu;
        const uint64_t size = ((place.imageBase - start + uint64_t{place.imageSize}) + 0xFFF) & ~0xFFFULL;
        if (start == 0 || start + std::max<uint64_t>(size, 0x1000) > 0x1'0000'0000ULL)
            return;
        size_ = std::max<uint64_t>(size, 0x1000);
        void* p = mmap(reinterpret_cast<void*>(start), size_, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
        address_ = p == MAP_FAILED ? nullptr : p;
    }
    Occupied(const Occupied&) = delete;
    Occupied& operator=(const Occupied&) = delete;
    ~Occupied()
    {
        if (address_)
            munmap(address_, size_);
    }

private:
    void* address_ = nullptr;
    uint64_t size_ = 0;
};

struct ImageRequest {
    std::vector<std::string> procs;
    std::optional<std::string> call;
    bool occupyPreferred = false;
};

int runImage(const std::vector<uint8_t>& bytes, const ImageRequest& request)
{
    const auto place = preferredPlace(bytes);
    std::optional<Occupied> occupied;
    if (request.occupyPreferred && place)
        occupied.emplace(*place);

    skin::registerSkinHost();
    pe::ModuleLoader loader;
    const bool loaded = loader.load(bytes);
    const bool relocated = loaded && place && loader.baseAddress() != place->imageBase;

    std::vector<std::pair<std::string, std::string>> procResults;
    for (const std::string& name : request.procs)
        procResults.emplace_back(name, std::to_string(loader.procAddress(name)));
    std::vector<std::pair<std::string, std::string>> members = {
        {"loaded", loaded ? "true" : "false"},
        {"relocated", relocated ? "true" : "false"},
        {"baseAddress", std::to_string(loader.baseAddress())},
        {"entryPoint", std::to_string(loader.entryPoint())},
        {"procs", jsonObject(procResults)},
    };
    if (request.call) {
        const uint32_t address = loader.procAddress(*request.call);
        const auto result = address ? pe::callGuest(address, {}) : std::nullopt;
        members.emplace_back("call", result ? std::to_string(*result) : "null");
    }
    std::cout << jsonObject(members) << '\n';
    loader.unload();
    return loaded ? kLoaded : kNotLoaded;
}

// The emulator ends the whole process on a few instruction forms it cannot
// translate (an indirect far call or jump through a register, for one), before
// any of our checks can see them. A file from anywhere must not take the
// command down with it, so the image runs in a child process of its own.
int runImageApart(const std::vector<uint8_t>& bytes, const ImageRequest& request)
{
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0)
        return runImage(bytes, request); // no child to be had: run it here
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int code = runImage(bytes, request);
        std::cout.flush();
        _exit(code);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return kNotLoaded;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    std::cerr << "the image stopped the emulator";
    if (WIFSIGNALED(status))
        std::cerr << " (signal " << WTERMSIG(status) << ")";
    std::cerr << '\n';
    return kNotLoaded;
}

} // namespace

int imageCommand(const std::vector<std::string>& args)
{
    std::string file;
    ImageRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--proc" || a == "--call") {
            if (i + 1 >= args.size())
                return kBadArguments;
            if (a == "--proc")
                request.procs.push_back(args[++i]);
            else if (request.call)
                return kBadArguments;
            else
                request.call = args[++i];
        } else if (a == "--occupy-preferred") {
            request.occupyPreferred = true;
        } else if (a.rfind("--", 0) == 0 || !file.empty()) {
            return kBadArguments;
        } else {
            file = a;
        }
    }
    if (file.empty())
        return kBadArguments;
    const auto bytes = readFile(file);
    if (!bytes) {
        std::cerr << "cannot read " << file << '\n';
        return kBadArguments;
    }
    return runImageApart(*bytes, request);
}

} // namespace pelizo::cli
