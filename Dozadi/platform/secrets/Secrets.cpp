#include "platform/secrets/Secrets.h"

#include <libsecret/secret.h>

#include <memory>

namespace dz::secrets {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

std::string messageOf(const GError* e) { return e && e->message ? e->message : "no reason given"; }

Answer answer(Outcome outcome, std::string reason = {}) {
    Answer a;
    a.outcome = outcome;
    a.reason = std::move(reason);
    return a;
}

// The service or the bus went away, or there never was one.
bool isGone(const GError* e) {
    return g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED) ||
           g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
           g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
           g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED) ||
           g_error_matches(e, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
           g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

Answer noService(const GError* e) {
    return answer(Outcome::NoService, "No keyring answers on the desktop's session bus (" + messageOf(e) + ").");
}

Answer failure(const GError* e) {
    if (isGone(e)) return noService(e);
    if (g_error_matches(e, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return answer(Outcome::Locked, "The keyring is locked.");
    return answer(Outcome::Refused, "The keyring refused (" + messageOf(e) + ").");
}

// One conversation with the Secret Service: the session bus and the service
// proxy, held for the call only. The bus connection is GLib's shared one,
// which by default ends the whole program when the bus goes away; that is
// switched off, and both are let go at the end (libsecret's cached proxy
// too), so the next call connects to whatever bus and keyring there are then.
class Conversation {
public:
    Conversation() : context_(g_main_context_new()) {
        g_main_context_push_thread_default(context_);
        if (!getBus())
            return;
        if (g_dbus_connection_is_closed(bus_)) {
            // GLib hands out its shared connection while anything still holds
            // it, closed or not: once the last holder lets go, the next
            // request connects anew, to whatever session bus there is now.
            GWeakRef old;
            g_weak_ref_init(&old, bus_);
            g_object_unref(bus_);
            bus_ = nullptr;
            waitForRelease(old);
            g_weak_ref_clear(&old);
            if (!getBus())
                return;
            if (g_dbus_connection_is_closed(bus_)) {
                answer_ = answer(Outcome::NoService, "The desktop's session bus has gone away.");
                return;
            }
        }
        GError* e = nullptr;
        service_ = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e);
        if (!service_) {
            ErrorPtr owned(e);
            answer_ = e ? failure(e) : noService(e);
            return;
        }
        answer_ = answer(Outcome::Done);
    }
    ~Conversation() {
        if (service_) g_object_unref(service_);
        secret_service_disconnect();
        if (bus_) g_object_unref(bus_);
        // What the proxies left to do on letting go (their last references to
        // the connection among it) runs now, in this call's own context.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    bool ready() const { return service_ != nullptr; }

    const Answer& why() const { return answer_; }
    SecretService* service() const { return service_; }

private:
    // GLib's shared session bus connection, kept from ending the program when
    // the bus goes; false (and why) when there is no bus.
    bool getBus() {
        GError* e = nullptr;
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
        if (!bus_) {
            ErrorPtr owned(e);
            answer_ = answer(Outcome::NoService,
                             "There is no desktop session bus, so no keyring can be reached (" + messageOf(e) + ").");
            return false;
        }
        g_dbus_connection_set_exit_on_close(bus_, FALSE);
        return true;
    }

    // Waits a little for the last holders of a closed connection (GLib's own
    // worker among them) to let it go.
    void waitForRelease(GWeakRef& ref) {
        for (int i = 0; i < 100; ++i) {
            while (g_main_context_iteration(context_, FALSE)) {
            }
            GObject* still = static_cast<GObject*>(g_weak_ref_get(&ref));
            if (!still) return;
            g_object_unref(still);
            g_usleep(10000);
        }
    }

    GMainContext* context_;
    GDBusConnection* bus_ = nullptr;
    SecretService* service_ = nullptr;
    Answer answer_;
};

// The schema and the attribute table of a key, for one call.
class Lookup {
public:
    explicit Lookup(const Key& key) {
        GHashTable* names = g_hash_table_new(g_str_hash, g_str_equal);
        attributes_ = g_hash_table_new(g_str_hash, g_str_equal);
        for (const auto& [name, value] : key.attributes) {
            g_hash_table_insert(names, const_cast<char*>(name.c_str()),
                                GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
            g_hash_table_insert(attributes_, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
        }
        schema_ = secret_schema_newv(key.schema.c_str(), SECRET_SCHEMA_NONE, names);
        g_hash_table_unref(names);
    }
    ~Lookup() {
        secret_schema_unref(schema_);
        g_hash_table_unref(attributes_);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    const SecretSchema* schema() const { return schema_; }
    GHashTable* attributes() const { return attributes_; }

private:
    SecretSchema* schema_ = nullptr;
    GHashTable* attributes_ = nullptr;
};

// The items under a key, the locked ones offered for unlocking first.
struct Items {
    GList* list = nullptr;
    ~Items() { g_list_free_full(list, g_object_unref); }
};

// Finds the items under a key in one conversation; false (and why) when the
// keyring cannot be reached or refuses the search.
bool search(const Conversation& c, const Key& key, SecretSearchFlags flags, Items& out, Answer& why) {
    if (!c.ready()) {
        why = c.why();
        return false;
    }
    Lookup l(key);
    GError* e = nullptr;
    out.list = secret_service_search_sync(c.service(), l.schema(), l.attributes(),
                                          static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK), nullptr, &e);
    if (e) {
        ErrorPtr owned(e);
        why = failure(e);
        return false;
    }
    return true;
}

} // namespace

Answer available() {
    Conversation c;
    return c.why();
}

Answer store(const Key& key, std::string_view label, std::string_view secret) {
    Conversation c;
    if (!c.ready()) return c.why();
    Lookup l(key);
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* e = nullptr;
    const std::string title(label);
    gboolean ok = secret_service_store_sync(c.service(), l.schema(), l.attributes(), SECRET_COLLECTION_DEFAULT,
                                            title.c_str(), value, nullptr, &e);
    secret_value_unref(value);
    if (!ok) {
        ErrorPtr owned(e);
        return failure(e);
    }
    return answer(Outcome::Done);
}

Answer lookup(const Key& key) {
    Conversation c;
    Items items;
    Answer why;
    if (!search(c, key, SECRET_SEARCH_LOAD_SECRETS, items, why)) return why;
    if (!items.list) return answer(Outcome::NotFound);
    auto* item = static_cast<SecretItem*>(items.list->data);
    if (secret_item_get_locked(item)) return answer(Outcome::Locked, "The keyring is locked.");
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return answer(Outcome::Refused, "The keyring did not hand over the password.");
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    Answer found = answer(Outcome::Done);
    found.secret.assign(bytes, length);
    secret_value_unref(value);
    return found;
}

Answer clear(const Key& key) {
    Conversation c;
    Items items;
    Answer why;
    if (!search(c, key, SECRET_SEARCH_ALL, items, why)) return why;
    for (GList* i = items.list; i; i = i->next) {
        auto* item = static_cast<SecretItem*>(i->data);
        if (secret_item_get_locked(item)) return answer(Outcome::Locked, "The keyring is locked.");
        GError* e = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &e)) {
            ErrorPtr owned(e);
            return failure(e);
        }
    }
    return answer(Outcome::Done);
}

} // namespace dz::secrets
