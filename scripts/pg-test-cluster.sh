#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for the tests: loopback and a socket of its own only, password
# sign-in (scram-sha-256) for the superuser role "sanvira", no fsync.
#
# usage: pg-test-cluster.sh start DIR [PORT]    create the cluster in DIR (a free port unless PORT)
#                                               and start it; a cluster already in DIR is started
#                                               or left running
#        pg-test-cluster.sh stop DIR            fast shutdown, then DIR is removed
#        pg-test-cluster.sh restart DIR [SECS]  fast shutdown, SECS (default 0) down, start again on
#                                               the same port
#
# DIR/uri (owner-only) holds postgresql://sanvira:PASSWORD@127.0.0.1:PORT/postgres.
# PostgreSQL refuses to run as root: as root the cluster belongs to the "postgres" system user.
set -euo pipefail

bin="${SANVIRA_PG_BIN:-/usr/lib/postgresql/15/bin}"
me="pg-test-cluster"

die() {
  echo "$me: $*" >&2
  exit 1
}

usage() {
  echo "usage: $0 start DIR [PORT] | stop DIR | restart DIR [SECONDS]" >&2
  exit 2
}

(($# >= 2)) || usage
cmd="$1"
dir="$2"
[ -n "$dir" ] || usage
case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac
dir="${dir%/}"
[ -n "$dir" ] || die "refusing to use / as the cluster folder"

[ -x "$bin/initdb" ] && [ -x "$bin/pg_ctl" ] ||
  die "PostgreSQL 15 is not installed ($bin/initdb is missing): run scripts/install-deps.sh"

owner=""
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id -u "$owner" >/dev/null 2>&1 || die "running as root needs the '$owner' system user (package postgresql-15)"
fi

# The server's programs, as the cluster's owner, from a folder that owner can enter.
as_owner() {
  if [ -n "$owner" ]; then
    (cd / && runuser -u "$owner" -- "$@")
  else
    (cd / && "$@")
  fi
}

# Where the data and the socket live: DIR itself, or, when the cluster's owner cannot reach DIR
# (a root-only parent folder), a private folder under /tmp named in DIR/home.
home_of() {
  if [ -f "$dir/home" ]; then
    cat "$dir/home"
  else
    echo "$dir"
  fi
}

running() {
  local home="$1"
  [ -f "$home/data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$home/data" status >/dev/null 2>&1
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Starts the cluster of `home` on `port`; answers 3 when the port was taken meanwhile.
start_on() {
  local home="$1" port="$2"
  if as_owner "$bin/pg_ctl" -D "$home/data" -l "$home/log" -w -t 60 -o "-p $port" start >/dev/null 2>&1; then
    return 0
  fi
  if tail -n 20 "$home/log" 2>/dev/null | grep -q -e 'could not bind' -e 'Address already in use'; then
    return 3
  fi
  echo "$me: PostgreSQL did not start; its log ($home/log) ends with:" >&2
  tail -n 20 "$home/log" >&2 || true
  return 1
}

create() {
  local wanted_port="$1"
  mkdir -p "$(dirname "$dir")"
  umask 077
  mkdir -m 700 "$dir"
  local home="$dir"
  if [ -n "$owner" ]; then
    if runuser -u "$owner" -- test -x "$(dirname "$dir")" 2>/dev/null; then
      chown "$owner:" "$dir"
    else
      home="$(mktemp -d /tmp/sanvira-pg.XXXXXX)"
      chown "$owner:" "$home"
      printf '%s\n' "$home" >"$dir/home"
    fi
  fi
  touch "$dir/cluster" # marks the folder as ours for stop

  local password
  password="$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')"
  local pwfile="$home/password"
  printf '%s\n' "$password" >"$pwfile"
  [ -z "$owner" ] || chown "$owner:" "$pwfile"
  if ! as_owner "$bin/initdb" -D "$home/data" -U sanvira --pwfile="$pwfile" --auth=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 --no-sync >"$home/log.initdb" 2>&1; then
    rm -f "$pwfile"
    cat "$home/log.initdb" >&2
    die "initdb failed in $home/data"
  fi
  rm -f "$pwfile"
  as_owner tee -a "$home/data/postgresql.conf" >/dev/null <<EOF

# pg-test-cluster.sh: loopback only, a socket of its own, speed over durability.
listen_addresses = '127.0.0.1'
unix_socket_directories = '$home'
max_connections = 200
shared_buffers = 32MB
fsync = off
full_page_writes = off
EOF

  local port="$wanted_port" tries=0 rc
  while :; do
    if [ -z "$wanted_port" ]; then
      port=$((20000 + RANDOM % 40000))
      port_in_use "$port" && ((++tries < 50)) && continue
    fi
    rc=0
    start_on "$home" "$port" || rc=$?
    [ "$rc" -eq 0 ] && break
    if [ "$rc" -eq 3 ] && [ -z "$wanted_port" ] && ((++tries < 20)); then
      continue
    fi
    [ "$rc" -eq 3 ] && die "port $port is already in use"
    exit 1
  done
  printf '%s\n' "$port" >"$dir/port"
  printf 'postgresql://sanvira:%s@127.0.0.1:%s/postgres' "$password" "$port" >"$dir/uri.new"
  chmod 600 "$dir/uri.new"
  mv "$dir/uri.new" "$dir/uri"
}

cmd_start() {
  local wanted_port="${1:-}"
  if [ -n "$wanted_port" ] && ! [[ "$wanted_port" =~ ^[0-9]+$ && "$wanted_port" -ge 1 && "$wanted_port" -le 65535 ]]; then
    die "invalid port $wanted_port"
  fi
  if [ -f "$dir/uri" ] && [ -f "$dir/port" ]; then
    local home port
    home="$(home_of)"
    port="$(cat "$dir/port")"
    [ -z "$wanted_port" ] || [ "$wanted_port" = "$port" ] ||
      die "the cluster in $dir listens on port $port, not $wanted_port: stop it first"
    running "$home" && return 0
    start_on "$home" "$port" || die "cannot start the cluster in $dir on port $port"
    return 0
  fi
  # A folder left half-made by an interrupted start is made again.
  if [ -e "$dir" ]; then
    [ -f "$dir/cluster" ] || [ -z "$(ls -A "$dir")" ] || die "$dir exists and is not a test cluster"
    cmd_stop
  fi
  create "$wanted_port"
}

cmd_stop() {
  [ -e "$dir" ] || return 0
  [ -f "$dir/cluster" ] || [ -z "$(ls -A "$dir")" ] || die "$dir is not a test cluster: not removed"
  local home
  home="$(home_of)"
  if running "$home"; then
    as_owner "$bin/pg_ctl" -D "$home/data" -m fast -w -t 60 stop >/dev/null ||
      as_owner "$bin/pg_ctl" -D "$home/data" -m immediate -w -t 60 stop >/dev/null ||
      die "cannot stop the cluster in $home/data"
  fi
  [ "$home" = "$dir" ] || rm -rf "$home"
  rm -rf "$dir"
}

cmd_restart() {
  local down="${1:-0}"
  [[ "$down" =~ ^[0-9]+([.][0-9]+)?$ ]] || die "invalid number of seconds $down"
  [ -f "$dir/uri" ] && [ -f "$dir/port" ] || die "no test cluster in $dir: start one first"
  local home port
  home="$(home_of)"
  port="$(cat "$dir/port")"
  if running "$home"; then
    as_owner "$bin/pg_ctl" -D "$home/data" -m fast -w -t 60 stop >/dev/null || die "cannot stop the cluster in $home/data"
  fi
  sleep "$down"
  start_on "$home" "$port" || die "cannot start the cluster in $dir on port $port"
}

case "$cmd" in
  start)
    (($# <= 3)) || usage
    cmd_start "${3:-}"
    ;;
  stop)
    (($# == 2)) || usage
    cmd_stop
    ;;
  restart)
    (($# <= 3)) || usage
    cmd_restart "${3:-}"
    ;;
  *) usage ;;
esac
