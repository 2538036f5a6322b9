// (replaced by the virtual printer)
namespace nalo::sim {}
