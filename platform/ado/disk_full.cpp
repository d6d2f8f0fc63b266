/*
 * Builds the messages for a write refused for want of disk space; each begins with the kDiskFull
 * prefix and ends with what to do.
 */
#include "platform/ado/disk_full.h"

#include "platform/ado/ado_error.h"
#include "platform/disk_space.h"

namespace orvex::ado {

// Mount point and free bytes are looked up for the file's path when the text is built.
std::string sqliteDiskFullText(const std::string& file, bool reads) {
    return std::string(kDiskFull) + "数据库文件 " + file + " 所在的磁盘（挂载于 " + disk::mountPoint(file) + "）只剩 " +
           disk::sizeText(disk::freeBytes(file)) +
           (reads ? " 可用，写不下这次查询的临时数据，查询没有完成" : " 可用，写不下这次的修改，所做的修改没有保存") +
           "。请清理该磁盘上不需要的文件或为它增加空间，然后再试";
}

// The server's own words are appended last, after a line break, under a detail label.
std::string postgresDiskFullText(const std::string& server, const std::string& words, bool reads) {
    return std::string(kDiskFull) + "数据库服务器 " + server + " 存放数据的磁盘没有足够的空间，" +
           (reads ? "查询没有完成" : "所做的修改没有保存") + "。请数据库管理员清理该服务器上数据目录所在的磁盘或为它增加空间，"
           "然后再试\n详细信息: " +
           words;
}

}  // namespace orvex::ado
