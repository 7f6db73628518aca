#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace mrv::test_support {

// Makes a file or folder unwritable for as long as it lives, as a read-only medium would be:
// immutable for root (whom permissions do not stop), without write permission for others.
class Unwritable {
public:
    explicit Unwritable(std::filesystem::path path) : path_(std::move(path)) {
        if (geteuid() == 0) {
            root_ = true;
            ok_ = set_immutable(true);
        } else {
            std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
            ok_ = true;
        }
    }
    ~Unwritable() {
        if (root_) {
            if (ok_) set_immutable(false);
        } else {
            std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    bool set_immutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::filesystem::path path_;
    bool root_ = false;
    bool ok_ = false;
};

}  // namespace mrv::test_support
