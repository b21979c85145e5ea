#include "platform/posix/SecretServiceKeyring.h"

#include <libsecret/secret.h>

#include <openssl/crypto.h>

#include <cstring>
#include <filesystem>
#include <utility>

namespace platform::posix {

namespace {

constexpr std::size_t kMaxReason = 200;

const SecretSchema& Schema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.brevant.TaskvaleZaza";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

std::string Reason(GError* error) {
    std::string reason = error && error->message ? error->message : "unknown failure";
    if (error)
        g_error_free(error);
    if (reason.size() > kMaxReason)
        reason.resize(kMaxReason);
    return reason;
}

// Where GLib would look for the session bus without starting one: the variable, or the bus of the
// user's runtime folder. Without either it would run dbus-launch, which starts a bus of its own.
bool SessionBusKnown() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

// One exchange with the provider, on a main context of its own: waited for with a bound (the
// synchronous calls wait as long as D-Bus and the provider's prompts do) and without running the
// GUI's event loop meanwhile. Everything is let go when it ends, the service too, so that the next
// exchange finds the bus as it is then.
class Exchange {
public:
    Exchange()
        : context_(g_main_context_new()), cancellable_(g_cancellable_new()),
          timeout_(g_timeout_source_new(static_cast<guint>(
              std::chrono::duration_cast<std::chrono::milliseconds>(SecretServiceKeyring::kBound).count()))) {
        g_main_context_push_thread_default(context_);
        g_source_set_callback(
            timeout_,
            [](gpointer cancellable) {
                g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
                return G_SOURCE_REMOVE;
            },
            cancellable_, nullptr);
        g_source_attach(timeout_, context_);
    }

    ~Exchange() {
        if (result_)
            g_object_unref(result_);
        if (service_)
            g_object_unref(service_);
        if (connection_)
            g_object_unref(connection_);
        secret_service_disconnect();
        g_source_destroy(timeout_);
        g_source_unref(timeout_);
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_object_unref(cancellable_);
        g_main_context_unref(context_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // The provider's service, when one runs; otherwise false and `why`.
    bool Connect(std::string& why) {
        if (!SessionBusKnown()) {
            why = "no session bus";
            return false;
        }
        GError* error = nullptr;
        g_bus_get(G_BUS_TYPE_SESSION, cancellable_, Finished, this);
        connection_ = g_bus_get_finish(Wait(), &error);
        if (!connection_) {
            why = Reason(error);
            return false;
        }
        // The session bus going away must not end the program.
        g_dbus_connection_set_exit_on_close(connection_, FALSE);
        // Asked by name, so that a bus that could start a provider does not.
        g_dbus_connection_call(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner",
                               g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, Finished, this);
        GVariant* owned = g_dbus_connection_call_finish(connection_, Wait(), &error);
        if (!owned) {
            why = Reason(error);
            return false;
        }
        gboolean runs = FALSE;
        g_variant_get(owned, "(b)", &runs);
        g_variant_unref(owned);
        if (!runs) {
            why = "no Secret Service provider runs";
            return false;
        }
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, cancellable_, Finished, this);
        service_ = secret_service_get_finish(Wait(), &error);
        if (!service_) {
            why = Reason(error);
            return false;
        }
        return true;
    }

    SecretService* Service() const { return service_; }
    GCancellable* Cancellable() const { return cancellable_; }

    static void Finished(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<Exchange*>(self)->arrived_ = G_ASYNC_RESULT(g_object_ref(result));
    }

    // The result of the operation started last with Finished as its callback; it arrives by the
    // bound at the latest, cancelled then. It stays valid until the next Wait().
    GAsyncResult* Wait() {
        while (!arrived_)
            g_main_context_iteration(context_, TRUE);
        if (result_)
            g_object_unref(result_);
        result_ = std::exchange(arrived_, nullptr);
        return result_;
    }

private:
    GMainContext* context_;
    GCancellable* cancellable_;
    GSource* timeout_;
    GDBusConnection* connection_ = nullptr;
    SecretService* service_ = nullptr;
    GAsyncResult* arrived_ = nullptr;
    GAsyncResult* result_ = nullptr;
};

// Released on every way out.
struct Attributes {
    GHashTable* table;
    Attributes(const std::string& purpose, const std::string& profile)
        : table(secret_attributes_build(&Schema(), "purpose", purpose.c_str(), "profile", profile.c_str(),
                                        nullptr)) {}
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

// The secret goes to the provider as base64 text: providers keep text, and ours may hold any byte.
std::string Encoded(const std::string& secret) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(secret.data()), secret.size());
    std::string encoded(text);
    OPENSSL_cleanse(text, std::strlen(text));
    g_free(text);
    return encoded;
}

} // namespace

bool SecretServiceKeyring::Runs(std::string& why) {
    Exchange exchange;
    return exchange.Connect(why);
}

SecretServiceKeyring::Outcome SecretServiceKeyring::Store(const std::string& purpose,
                                                          const std::string& label, const std::string& secret,
                                                          std::string& why) {
    Exchange exchange;
    if (!exchange.Connect(why))
        return Outcome::Unavailable;
    const Attributes attributes(purpose, profile_);
    std::string encoded = Encoded(secret);
    SecretValue* value = secret_value_new(encoded.data(), static_cast<gssize>(encoded.size()), "text/plain");
    OPENSSL_cleanse(encoded.data(), encoded.size());
    secret_service_store(exchange.Service(), &Schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                         label.c_str(), value, exchange.Cancellable(), Exchange::Finished, &exchange);
    secret_value_unref(value);
    GError* error = nullptr;
    if (!secret_service_store_finish(exchange.Service(), exchange.Wait(), &error)) {
        why = Reason(error);
        return Outcome::Unavailable;
    }
    return Outcome::Done;
}

SecretServiceKeyring::Outcome SecretServiceKeyring::Lookup(const std::string& purpose, std::string& secret,
                                                           std::string& why) {
    Exchange exchange;
    if (!exchange.Connect(why))
        return Outcome::Unavailable;
    const Attributes attributes(purpose, profile_);
    secret_service_lookup(exchange.Service(), &Schema(), attributes.table, exchange.Cancellable(),
                          Exchange::Finished, &exchange);
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_finish(exchange.Service(), exchange.Wait(), &error);
    if (error) {
        why = Reason(error);
        return Outcome::Unavailable;
    }
    if (!value)
        return Outcome::Missing;
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    std::string copy(text, length);
    secret_value_unref(value);
    gsize size = 0;
    guchar* decoded = g_base64_decode(copy.c_str(), &size);
    OPENSSL_cleanse(copy.data(), copy.size());
    secret.assign(reinterpret_cast<const char*>(decoded), size);
    OPENSSL_cleanse(decoded, size);
    g_free(decoded);
    return Outcome::Done;
}

SecretServiceKeyring::Outcome SecretServiceKeyring::Clear(const std::string& purpose, std::string& why) {
    Exchange exchange;
    if (!exchange.Connect(why))
        return Outcome::Unavailable;
    const Attributes attributes(purpose, profile_);
    secret_service_clear(exchange.Service(), &Schema(), attributes.table, exchange.Cancellable(),
                         Exchange::Finished, &exchange);
    GError* error = nullptr;
    secret_service_clear_finish(exchange.Service(), exchange.Wait(), &error);
    if (error) {
        why = Reason(error);
        return Outcome::Unavailable;
    }
    return Outcome::Done;
}

} // namespace platform::posix
