#pragma once
// Host names for the tests, never the system's resolver: when the environment names a table
// of hosts in TARVEX_CLI_TEST_HOSTS ("name=1.2.3.4,name=::1,other=127.0.0.2"), names are
// looked up in it alone and a name not in it does not resolve. A name listed more than once
// has each of its addresses, IPv4 (A) and IPv6 (AAAA) alike, in the order given.
void InstallTestResolverFromEnvironment();
