// SPDX-License-Identifier: MIT
// The least any program that looks at every byte of a file can cost: map it
// and read each byte once. Loading a terrain file is measured against this.

#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: touch_file_floor FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    std::uint64_t sum = 0;
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            std::perror(argv[1]);
            return 1;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(map);
        for (std::size_t i = 0; i < size; ++i)
            sum += bytes[i];
    }
    // Printing the sum keeps the reads from being optimised away.
    std::printf("%s: %zu bytes, sum %llu\n", argv[1], size, static_cast<unsigned long long>(sum));
    return 0;
}
