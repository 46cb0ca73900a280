# Sourced by demo.sh and run-tests.sh, whose first argument is the build
# directory: --help prints the usage line, any other option is refused
# before anything is built.
#   check_first_argument "<usage line>" "$@"
check_first_argument() {
  local usage=$1
  case "${2:-}" in
  -h | --help)
    echo "$usage"
    exit 0
    ;;
  -*)
    echo "$usage" >&2
    echo "$(basename "$0"): '$2' is not a build directory" >&2
    exit 2
    ;;
  esac
}
